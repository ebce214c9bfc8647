#pragma once
// A program that links this library has every form of operator new and delete replaced: while
// armed, one request fails (std::bad_alloc, or null from the nothrow forms), so that each
// allocation of a piece of code can be failed in turn.

// Arms: the request after `countdown` others fails.
void armAllocationFailure(long countdown);
// Disarms; true when a request failed while armed. `left` (when given) gets what was left of the
// countdown.
bool disarmAllocationFailure(long* left = nullptr);
