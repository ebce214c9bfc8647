// Seeds of the OBJ fuzzer: the face data of the OBJ reader's tests with each corner form, and object
// files naming a library that uses every keyword, in the fuzzer's input form (the object file, the
// marker line "#mtl", the library).

#include "fuzz/FuzzSeeds.h"

#include "tests/support/OBJTexts.h"

#include <fstream>

static const char kLibraryMarker[] = "\n#mtl\n";

static const char kLibrary[] = "# every keyword\n"
                               "newmtl red\nKd 1 0 0\nKa 0.1 0.1 0.1\nKs 0.5 0.5 0.5\nNs 100\nd 0.75\n"
                               "map_Kd red.png\nmap_Bump bump.png\nmap_D alpha.png\nmap_Ks shine.png\n"
                               "map_Ka ambient.png\n"
                               "newmtl blue\nKd 0 0 1\nillum 1\nNs 10\nTr 0.25\nbump blue-bump.png\n";

static bool writeSeed(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
    return bool(out.flush());
}

bool writeOBJSeeds(const std::string& folder)
{
    // Each corner form, absolute and relative, a face that grows its arrays, and the material
    // lines round them.
    const std::string faces = faceData() + "mtllib lib.mtl\nusemtl red\nf 1 2 3\nf 1/4/7 2/5/8 3/6/9\n"
                                           "f 1//7 2//8 3//9\nf 1/4 2/5 3/6\nusemtl blue\nf /2/3 2 3\n"
                                           "f -1 -2 -3\nf 1/-1/-1 2/-6/-9 3\nusemtl\nf 1 2 3 3 2 1\n";
    const std::string cube = "# a comment\r\n\r\no cube\r\ng side\r\ns 1\r\nvp 1 2\r\nmtllib lib.mtl\r\n"
                             "v 0 0 0\r\nv 1 0 0\r\nv 1 1 0\r\nv 0 1 0\r\nv 0 0 1\r\nv 1 0 1\r\nv 1 1 1\r\n"
                             "v 0 1 1\r\nusemtl red\r\nf 1 2 3 4\r\nf 5 6 7 8\r\nusemtl green\r\n"
                             "f 1 2 6 5\r\nf 2 3 7 6\r\nf 3 4 8 7\r\nf 4 1 5 8\r\n";
    const std::string numbers = "v 1 2 3\nv 1 2\nv\nv 1 2 3 4\nv\t1.5   -2.25\t3e2\nv 1 abc 3\nv nan 2 inf\n"
                                "v 1e999 2 3\nvn 1 2 3\nvt 0.25 0.75\nvt 0.5\nvt 0.1 0.2 0.3\nvt x 0.4\n"
                                "f 1 2 3\n";
    bool written = writeSeed(folder + "/faces.txt", faces + kLibraryMarker + kLibrary);
    written = writeSeed(folder + "/cube.txt", cube + kLibraryMarker + kLibrary) && written;
    written = writeSeed(folder + "/numbers.txt", numbers) && written;
    return written;
}
