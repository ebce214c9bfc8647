# Writes the bytes of the .res file RES as a C++ source OUT that registers them as the resources
# of the image it is linked into and exports them through kxModuleResources.
file(READ ${RES} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n  " bytes "${bytes}")
file(WRITE ${OUT}.tmp "// Generated from ${RES}; do not edit.
#include \"platform/ImageResources.h\"

alignas(4) static const unsigned char resourceBytes[${size}] = {
  ${bytes}
};

namespace {
// Registers the bytes while the image is loaded.
struct Registration {
  Registration() { registerImageResources(resourceBytes, sizeof resourceBytes); }
  ~Registration() { unregisterImageResources(resourceBytes); }
} registration;
}  // namespace

extern \"C\" __attribute__((visibility(\"default\"))) const unsigned char* kxModuleResources(std::uint32_t* size) {
  if (size)
    *size = sizeof resourceBytes;
  return resourceBytes;
}
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
