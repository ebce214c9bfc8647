#pragma once
// The handlers of the read steps and the estimate step. They work on the module globals and
// the locked PluginGlobals, and report failures through the result slot.

#include <cstdint>

void readStart();
void readContinue();
void readFinish();
void estimateStart();

// Hands the host the rows of the held row buffer, one advanceState per row, in strips of
// rowsPerStrip rows. Without a held buffer nothing is delivered.
void deliverRows();

// Replaces the host's scripting descriptor by an empty one; always 0.
int16_t writeScriptingDescriptor();

// Read the host's scripting descriptor and discard it. The first form reports a close error
// (other than a missing argument) in the result slot and returns whether the host plays back
// a script; the second ignores the error and returns false.
bool readScriptingDescriptor();
bool readScriptingDescriptorQuietly();
