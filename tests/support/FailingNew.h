#pragma once
// A program that links this library has every form of operator new and delete replaced: while
// armed, one request fails (std::bad_alloc, or null from the nothrow forms), so that each
// allocation of a piece of code can be failed in turn.

// Arms: the request after `countdown` others fails. Requests made from code that `spared` (when
// given) accepts, by the address they are made from, are neither failed nor counted.
void armAllocationFailure(long countdown, bool (*spared)(void* caller) = nullptr);
// Disarms; true when a request failed while armed. `left` (when given) gets what was left of the
// countdown.
bool disarmAllocationFailure(long* left = nullptr);
