// Who reads from whom, across the whole module. It exists to refuse cycles, down which every walk would run for ever.
//
// It has one lock, under which nothing is called, so two threads cannot each add one half of a cycle.
#pragma once

#include "qrw/SynchronizedObject.h"

namespace QRWApiLib::LinkGraph {

/// Also false when there is no memory to find out, which Add then reports.
bool WouldCloseCycle(const IQRW_SynchronizedObject* reader, const IQRW_SynchronizedObject* input);

/// Links are counted. E_INVALIDARG for one that would close a cycle.
HRESULT Add(const IQRW_SynchronizedObject* reader, const IQRW_SynchronizedObject* input);
void Remove(const IQRW_SynchronizedObject* reader, const IQRW_SynchronizedObject* input);
void RemoveAll(const IQRW_SynchronizedObject* reader);

} // namespace QRWApiLib::LinkGraph
