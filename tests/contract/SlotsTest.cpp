// A miscounted placeholder moves every later slot, and the stand-in host, built on the same headers, moves with it.
#include "qrw/Filter.h"
#include "qrw/Host.h"
#include "qrw/StringBuffer.h"
#include "qrw/SystemSetting.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <source_location>

namespace {

struct SlotCase {
    // In the Itanium ABI a pointer to a virtual method opens with its byte offset in the table, plus at most 1.
    template <class Method>
    SlotCase(Method method, std::size_t slot, std::source_location where = std::source_location::current())
        : actual(std::bit_cast<std::array<std::size_t, 2>>(method)[0] / sizeof(void*)), expected(slot),
          line(where.line())
    {
    }

    std::size_t actual;
    std::size_t expected;
    u32 line;
};

TEST(Slots, EveryMethodThatTheModuleCallsIsWhereHostsHaveIt)
{
    const SlotCase cases[] = {
        {&IQRW_Host::RegisterClassPackage, 6},
        {&IQRW_Host::UnregisterClassPackage, 7},
        {&IQRW_Host::CreateObject, 12},
        {&IQRW_Host::CreateObjectForPackage, 13},
        {&IQRW_Host::RegisterSystemSetting, 15},
        {&IQRW_Host::UnregisterSystemSetting, 16},
        {&IQRW_Host::CreateObjectSynchronizer, 23},
        {&IQRW_Host::CreateMemoryBufferOnData, 24},
        {&IQRW_Host::CreateProcessRequest, 26},
        {&IQRW_Host::CreateStringBuffer, 27},
        {&IQRW_Host::CreateAssociatedObject, 31},
        {&IQRW_Host::ReportError, 42},

        {&IQRW_AudioFormatService::CompareMediaTypes, 37},
        {&IQRW_AudioFormatService::CheckMediaType, 40},
        {&IQRW_AudioFormatService::DescribeMediaType, 75},
        {&IQRW_AudioFormatService::CreateMemoryBuffer, 77},
        {&IQRW_AudioFormatService::CreateMemoryBufferView, 87},

        {&IQRW_ChunkReader::MoveNext, 23},
        {&IQRW_ChunkReader::EnterChunk, 24},
        {&IQRW_ChunkReader::LeaveChunk, 25},
        {&IQRW_ChunkReader::GetCurrentKey, 26},
        {&IQRW_ChunkReader::ReadData, 27},
        {&IQRW_ChunkReader::ReadObject, 28},

        {&IQRW_ChunkWriter::BeginChunk, 23},
        {&IQRW_ChunkWriter::EndChunk, 24},
        {&IQRW_ChunkWriter::WriteData, 26},
        {&IQRW_ChunkWriter::WriteObject, 27},

        {&IQRW_SystemSettingSource::GetValue, 22},
        {&IQRW_SystemSettingSource::GetCount, 25},
        {&IQRW_SystemSettingSource::GetItem, 26},

        {&IQRW_StringBuffer::GetString, 3},
        {&IQRW_StringBuffer::SetString, 4},
        {&IQRW_StringBuffer::Clone, 5},
        {&IQRW_StringBuffer::GetBuffer, 6},
        {&IQRW_StringBuffer::GetLength, 7},
        {&IQRW_StringBuffer::AllocBuffer, 8},

        {&IQRW_ObjectSynchronizer::IsSynchronizationEnabled, 3},
        {&IQRW_ObjectSynchronizer::BeginLock, 5},
        {&IQRW_ObjectSynchronizer::ConfirmLock, 6},
        {&IQRW_ObjectSynchronizer::AbortLock, 7},
        {&IQRW_ObjectSynchronizer::BeginUnlock, 8},
        {&IQRW_ObjectSynchronizer::EndUnlock, 9},
        {&IQRW_ObjectSynchronizer::EnterModify, 10},
        {&IQRW_ObjectSynchronizer::LeaveModify, 11},
        {&IQRW_ObjectSynchronizer::BeginValidateModify, 12},
        {&IQRW_ObjectSynchronizer::CommitValidateModify, 13},
        {&IQRW_ObjectSynchronizer::AbortValidateModify, 14},
        {&IQRW_ObjectSynchronizer::BeginEndModify, 15},
        {&IQRW_ObjectSynchronizer::FinishEndModify, 16},

        {&IQRW_SynchronizedObject::LockWithToken, 6},
        {&IQRW_SynchronizedObject::UnlockWithKey, 8},
        {&IQRW_SynchronizedObject::BeginModify, 9},
        {&IQRW_SynchronizedObject::EnterModify, 10},
        {&IQRW_SynchronizedObject::LeaveModify, 11},
        {&IQRW_SynchronizedObject::ValidateModify, 12},
        {&IQRW_SynchronizedObject::EndModify, 13},

        {&IQRW_DebugSynchronizedObject::ForEachLinkedObject, 5},

        {&IQRW_ProcessRequest::Clear, 3},
        {&IQRW_ProcessRequest::InitializeFrom, 4},
        {&IQRW_ProcessRequest::GetAssociatedObject, 5},
        {&IQRW_ProcessRequest::GetDescriptor, 7},
        {&IQRW_ProcessRequest::SetDescriptor, 8},
        {&IQRW_ProcessRequest::GetEntryCount, 9},
        {&IQRW_ProcessRequest::GetEntry, 10},
        {&IQRW_ProcessRequest::GetEntryType, 11},
        {&IQRW_ProcessRequest::AddEntry, 13},
        {&IQRW_ProcessRequest::AddEntryEx, 14},
        {&IQRW_ProcessRequest::ClearEntries, 16},
        {&IQRW_ProcessRequest::GetResult, 17},
        {&IQRW_ProcessRequest::GetResultType, 18},
        {&IQRW_ProcessRequest::SetResult, 20},
        {&IQRW_ProcessRequest::SetResultEx, 21},

        {&IQRW_MemoryBuffer::GetAssociatedObject, 3},
        {&IQRW_MemoryBuffer::SetAssociatedObject, 4},
        {&IQRW_MemoryBuffer::CreateSubBuffer, 9},
        {&IQRW_MemoryBuffer::GetFrameCapacity, 13},
        {&IQRW_MemoryBuffer::Invalidate, 17},
        {&IQRW_MemoryBuffer::Lock, 18},
        {&IQRW_MemoryBuffer::Unlock, 20},
        {&IQRW_MemoryBuffer::GetPointer, 22},

        {&IQRW_AssociatedObject::FillEntry, 9},

        {&IQRW_Filter::AddNotify, 31},
        {&IQRW_Filter::RemoveNotify, 32},
        {&IQRW_Filter::BeginProcess, 38},
        {&IQRW_Filter::EndProcess, 39},
        {&IQRW_Filter::Process, 40},

        {&IQRW_FilterNotify::GetSynchronizedObject, 3},
        {&IQRW_FilterNotify::OnDetach, 4},
        {&IQRW_FilterNotify::OnModify, 5},
        {&IQRW_FilterNotify::OnStatus, 6},

        {&IQRW_EffectNotify::OnDetach, 4},
        {&IQRW_EffectNotify::OnModify, 5},

        {&IQRW_SettingPropertyNotify::OnDetach, 4},
        {&IQRW_SettingPropertyNotify::OnModify, 5},

        {&IQRW_ProgressSink::ReportProgress, 3},
    };
    for (const SlotCase& row : cases)
        EXPECT_EQ(row.actual, row.expected) << "in line " << row.line;
}

} // namespace
