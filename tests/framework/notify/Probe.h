/*
 * Stands in for a listener and for the object behind it, and records the protocol instead of
 * acting on it. A node registers the nested sink, asks it for its synchronised object and gets the
 * probe, so both sides end up in one log under one letter. A test sets the answers beforehand and
 * reads the log, the reference count and the last context afterwards.
 */
#pragma once

#include "framework/object/SynchronizedObject.h"
#include "qrw/Filter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

/// A listener of the host's with a synchronised object behind it. Both write the calls that they get into a shared log,
/// as "Enter.a ". The probes of an array are visited in its order.
class Probe final : public QRWApiLib::CQRW_SynchronizedObjectT<IQRW_SynchronizedObject> {
public:
    Probe(std::string& log, char name) : m_log(log), m_name(name) {}

    // Only counts. The probe belongs to the test, and reaching zero deletes nothing.
    u32 QRW_CALL AddRef() override { return u32(++references); }
    u32 QRW_CALL Release() override { return u32(--references); }

    // A lock adds its key and token and an unlock adds its key alone, so one pair leaves key,
    // token, key.
    HRESULT QRW_CALL LockWithToken(u32 key, u32 token) override
    {
        keys.insert(keys.end(), {key, token});
        return Note("Lock");
    }

    HRESULT QRW_CALL UnlockWithKey(u32 key) override
    {
        keys.push_back(key);
        return Note("Unlock");
    }

    HRESULT QRW_CALL BeginModify() override { return Note("Begin"); }
    HRESULT QRW_CALL LeaveModify() override { return Note("Leave"); }
    HRESULT QRW_CALL EndModify() override { return Note("End"); }

    HRESULT QRW_CALL EnterModify(IUnknown* from) override
    {
        context = from;
        return Note("Enter");
    }

    // The request for a retry is cleared as it is read, so it is made once and the restarted round
    // passes.
    HRESULT QRW_CALL ValidateModify(BOOL* retry) override
    {
        *retry = std::exchange(asksForRetry, false);
        return Note("Validate");
    }

    // Shares the reference count of its probe, which therefore covers the registration as well as
    // the object handed out.
    struct Sink final : IQRW_FilterNotify {
        explicit Sink(Probe& owner) : probe(owner) {}

        HRESULT QRW_CALL QueryInterface(const GUID&, void**) override
        {
            ADD_FAILURE() << "a host's listener need not answer any query";
            return E_NOINTERFACE;
        }

        u32 QRW_CALL AddRef() override
        {
            // Stays set after a release, which shows whether the sink itself was ever held. The
            // count cannot tell, as it falls back to zero.
            referenced = true;
            return probe.AddRef();
        }

        u32 QRW_CALL Release() override { return probe.Release(); }

        HRESULT QRW_CALL GetSynchronizedObject(IQRW_SynchronizedObject** out) override
        {
            // The caller receives a reference of its own and has to release it.
            probe.AddRef();
            *out = &probe;
            return S_OK;
        }

        HRESULT QRW_CALL OnDetach(IQRW_Filter* sender) override
        {
            // With a failing answer the sink does not remove itself, and whoever detaches it has
            // to cope.
            QRW_RETURN_IF_FAILED(probe.Note("Detach"));
            return sender->RemoveNotify(this);
        }

        HRESULT QRW_CALL OnModify(IQRW_Filter*, u32) override { return probe.Note("Modify"); }
        HRESULT QRW_CALL OnStatus(IQRW_Filter*, const QRW_CHAR*, u32, u32, BOOL*) override { return S_OK; }

        Probe& probe;
        bool referenced = false;
    } sink{*this};

    /// What a call answers, by its name in the log. S_OK otherwise.
    std::map<std::string, HRESULT> answers;
    bool asksForRetry = false;
    int references = 0;
    IUnknown* context = nullptr;
    std::vector<u32> keys; // The arguments of its locks and unlocks.

private:
    HRESULT ForEachLinkedObject() override { return Note("Walk"); }

    HRESULT Note(const std::string& call)
    {
        m_log += call + '.' + m_name + ' ';
        // A call with no answer set gets a new entry of zero, which is S_OK. The log is written
        // first, so refused calls show in it too.
        return answers[call];
    }

    std::string& m_log;
    const char m_name;
};
