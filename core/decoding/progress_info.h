// The last job progress data the status window received from the job progress meter.
#pragma once
#include "window/progress_defs.h"

namespace pm {

class CProgressInfo {
public:
    CProgressInfo() { Clear(); }
    virtual ~CProgressInfo() = default;

    // Keeps a copy of the record; data present, not completed.
    void SetProgressData(const PMJobRecord& record);
    // Copies the record when data is present and the job is enabled (its option is not 0) or
    // bForce is set, and returns 1; otherwise fills the destination with zeros and returns 0.
    int GetProgressData(PMJobRecord& record, int bForce) const;
    // Shows the job as finished: progress 100 of 100, no time remaining.
    void MarkComplete();
    void Clear();

    int IsDataPresent() const { return m_bDataPresent; }
    int IsCompleted() const { return m_bCompleted; }
    int GetMode() const { return m_nMode; }
    void SetMode(int nMode) { m_nMode = nMode; }
    // The job's option field is its enabled flag: a disabled job shows no progress.
    void SetEnabled(bool bEnabled) {
        if (!bEnabled) {
            m_record.dwParam = 0;
        } else if (m_record.dwParam == 0) {
            m_record.dwParam = 1;
        }
    }
    bool IsEnabled() const { return m_record.dwParam != 0; }

private:
    PMJobRecord m_record;
    int m_bDataPresent;
    int m_bCompleted;
    int m_nMode;
};

}  // namespace pm
