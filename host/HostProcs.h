#pragma once
// The stand-in's procedure tables, filled with procedures that forward to the current Host.
// Called with no host alive they answer as a host without that service would.

#include "plugin/HostRecords.h"
#include "plugin/HostSuites.h"

HostBasicSuite standInBasicSuite();
const HostHandleSuite* standInHandleSuite();
const HostFileListSuite* standInFileListSuite();
const HostAccessSuite* standInAccessSuite();

HostBufferProcs standInBufferProcs();
HostHandleProcs standInHandleProcs();
HostResourceProcs standInResourceProcs();
HostWriteDescriptorProcs standInWriteProcs();
HostReadDescriptorProcs standInReadProcs();
int16_t standInAdvanceState();
