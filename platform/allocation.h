#pragma once
// Buffers that modules allocate once (at start-up) and whose failure they report with a code
// of their own. allocateArray never throws: a failed allocation leaves the buffer empty.
//
// Tests reach those failure paths with failNthAllocation(n): the n-th allocateArray from then on
// fails, once. The count and the planted failure are module state (reset around every test).

#include <memory>
#include <new>

namespace solvane {

namespace allocation_detail {
// True when this allocation is the one a test asked to fail.
bool plantedFailure();
} // namespace allocation_detail

// Makes the n-th following allocateArray fail (n >= 1); 0 switches the planted failure off.
void failNthAllocation(int n);

// A zero-initialised array of count elements, or an empty buffer and false.
template <typename T> bool allocateArray(std::unique_ptr<T[]>& buffer, int count) {
    if (allocation_detail::plantedFailure() || count < 0)
        buffer.reset();
    else
        buffer.reset(new (std::nothrow) T[static_cast<size_t>(count)]());
    return buffer != nullptr;
}

} // namespace solvane
