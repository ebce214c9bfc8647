// Object file texts shared by the OBJ reader's tests and the OBJ fuzzer's seeds.
#pragma once

#include <string>

// Three vertices, six texture coordinates and nine normals for face tests.
inline std::string faceData()
{
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int i = 0; i < 6; ++i)
        text += "vt 0." + std::to_string(i) + " 0.5\n";
    for (int i = 0; i < 9; ++i)
        text += "vn 0 0 " + std::to_string(i) + "\n";
    return text;
}
