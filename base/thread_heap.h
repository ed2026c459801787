#pragma once
// Huge pages for the heap of a thread that fills large buffers at once.
//
// A program's start may fill tens of megabytes on one thread (a software
// GL driver's texture storage: two 11 MiB images copied in), and with
// 4 KiB pages each page is a fault of its own, thousands of them, at a
// few microseconds each. A thread that asks for it has its heap (glibc's
// arena of the thread, a 64 MiB reservation) backed by transparent huge
// pages where the system offers them on advice, and allocations up to
// 32 MiB are served from the threads' heaps rather than from mappings of
// their own, so that such buffers land there.
//
// Opt-in for a whole program: `enableHugePageHeaps` in main before any
// thread starts (a plug-in leaves its host's allocator as it is); then
// `adviseHugePagesForThreadHeap` on each thread that wants it. Both do
// nothing under the sanitizers, whose allocators are not glibc's.
namespace jx {

void enableHugePageHeaps();
bool hugePageHeapsEnabled();
// True when the calling thread's heap was advised: the program enabled
// huge-page heaps, the thread has a heap of its own (not the main
// thread's), and the system took the advice.
bool adviseHugePagesForThreadHeap();

} // namespace jx
