/*
 * Wraps the host's four-component colour record: null-checked clearing, copying and 8/16-bit
 * conversion, two lookup tables by image mode, and two calls that fill a ColorServicesRequest.
 * Those calls hand the request to the host's procedure and copy the answer back only when the
 * procedure returns 0.
 */
#include "plugin/sdk/ColorHelpers.h"

#include "plugin/PluginMain.h"

int16_t clearColor(HostColor* color)
{
    if (!color)
        return resultMissingArgument;
    *color = HostColor{};
    return 0;
}

int16_t copyColor(HostColor* destination, const HostColor* source)
{
    if (!destination || !source)
        return resultMissingArgument;
    *destination = *source;
    return 0;
}

int16_t colorBytesToWords(HostColor* destination, const HostColor* source)
{
    if (!destination || !source)
        return resultMissingArgument;
    for (int i = 0; i < 4; ++i)
        destination->component[i] = uint16_t((source->component[i] & 0xFF) << 8);
    return 0;
}

int16_t colorWordsToBytes(HostColor* destination, const HostColor* source)
{
    if (!destination || !source)
        return resultMissingArgument;
    for (int i = 0; i < 4; ++i)
        destination->component[i] = uint16_t(source->component[i] >> 8);
    return 0;
}

// By image mode 0 to 17.
static const int16_t kComponentCounts[18] = {1, 1, 3, 3, 4, 3, 3, 0, 1, 3, 1, 3, 3, 4, 0, 1, 3, 1};
static const int16_t kColorSpaces[18] = {-1, 4, -1, 0, 2, 5, 1, -1, 4, 3, 4, 0, 3, 2, -1, 4, 0, 4};

int16_t componentCountForMode(int16_t mode)
{
    // The unsigned cast turns a negative mode into 32768 or more, so it falls to the default
    // answer instead of indexing before the table.
    const uint16_t index = uint16_t(mode);
    return index < 18 ? kComponentCounts[index] : 0;
}

int16_t colorSpaceForMode(int16_t mode)
{
    const uint16_t index = uint16_t(mode);
    return index < 18 ? kColorSpaces[index] : -1;
}

int16_t initColorServicesRequest(ColorServicesRequest* request)
{
    if (!request)
        return resultMissingArgument;
    request->recordSize = int32_t(sizeof(ColorServicesRequest));
    request->selector = 1;
    request->sourceSpace = 0;
    request->resultSpace = -1;
    // reserved10 is not set here; both callers below value-initialise the request first, so those
    // bytes are zero.
    request->reserved12 = 0;
    request->reserved16 = 0;
    clearColor(&request->color);
    request->reserved28 = 0;
    request->selectorParameter = 0;
    return 0;
}

int16_t convertColor(ColorServicesProc proc, HostColor* color, int16_t sourceSpace, int16_t resultSpace)
{
    if (!proc)
        return resultHostCallbacksMissing;
    if (!color)
        return resultMissingArgument;
    ColorServicesRequest request{};
    initColorServicesRequest(&request);
    request.color = *color;
    request.sourceSpace = sourceSpace;
    request.resultSpace = resultSpace;
    // On failure the caller's colour stays untouched, because the request holds a copy of it.
    const int16_t result = proc(&request);
    if (result == 0)
        *color = request.color;
    return result;
}

int16_t requestColor(ColorServicesProc proc, HostColor* color, int16_t* space, int32_t parameter)
{
    if (!proc)
        return resultHostCallbacksMissing;
    if (!color || !space)
        return resultMissingArgument;
    ColorServicesRequest request{};
    initColorServicesRequest(&request);
    // Selector 0 turns the request from a conversion into a pick; resultSpace keeps -1 unless the
    // host writes it.
    request.selector = 0;
    request.sourceSpace = *space;
    request.selectorParameter = parameter;
    request.color = *color;
    const int16_t result = proc(&request);
    if (result == 0) {
        *color = request.color;
        *space = request.resultSpace;
    }
    return result;
}
