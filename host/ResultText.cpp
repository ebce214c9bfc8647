/*
 * Maps result codes to plain-language meanings for messages.
 */
#include "host/ResultText.h"

const char* resultMeaning(int16_t code)
{
    switch (code) {
    case 0:
        return "success";
    case -30900:
        return "the host lacks procedures the plug-in needs";
    case -30500:
        return "the plug-in's globals are missing";
    case -30501:
        return "the file cannot be turned into a scene descriptor";
    case -108:
        return "out of memory";
    case -128:
        return "cancelled by the user";
    case -50:
        return "bad parameter";
    // Any code not listed, positive ones included, gets this general text.
    default:
        return "error reported by the host or the plug-in";
    }
}
