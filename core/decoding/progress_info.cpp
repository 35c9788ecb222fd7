#include "core/decoding/progress_info.h"

#include <cstring>

#include "shared/trace_log.h"

namespace pm {

void CProgressInfo::SetProgressData(const PMJobRecord& record) {
    m_record = record;
    m_bDataPresent = 1;
    m_bCompleted = 0;
}

int CProgressInfo::GetProgressData(PMJobRecord& record, int bForce) const {
    CTraceScope trace(L"CProgressInfo::GetProgressData");
    if (m_bDataPresent && (m_record.dwParam != 0 || bForce == 1)) {
        trace.Write(L"JobInfo Enable: Progressmeter %s\n", m_record.dwParam != 0 ? L"Enable" : L"Disable");
        record = m_record;
        return 1;
    }
    std::memset(&record, 0, sizeof(record));
    trace.Write(L"JobInfo Disable\n");
    return 0;
}

void CProgressInfo::MarkComplete() {
    if (!m_bDataPresent) return;
    m_record.adwProgress[0] = 100;
    m_record.adwProgress[1] = 100;
    m_record.dwRemainTimeValid = 1;
    m_record.dwRemainTime = 0;
    m_bCompleted = 1;
}

void CProgressInfo::Clear() {
    std::memset(&m_record, 0, sizeof(m_record));
    m_bDataPresent = 0;
    m_bCompleted = 0;
    m_nMode = 1;
}

}  // namespace pm
