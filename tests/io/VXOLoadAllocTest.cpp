// Fails the loader's allocations one at a time and checks that each failure leaves the loader with
// std::bad_alloc and nothing leaked. Allocations requested by QtCore itself are never failed, since Qt
// is not built to survive that in the middle of a file operation.

#include "VXO_import/VXOReader.h"
#include "common/io/VXOLoad.h"
#include "tests/support/FailingNew.h"
#include "vxowriter/VXOWriter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

static bool requestedByQt(void* caller)
{
    Dl_info info;
    return dladdr(caller, &info) != 0 && info.dli_fname && std::strstr(info.dli_fname, "libQt6");
}

// Counts calls without allocating, so that every failure hits the loader's own lists, strings and
// records.
class CountingReader : public VXOReader {
public:
    bool beginLayer() override { return ++calls, true; }
    bool addPoints(const std::vector<float>&) override { return ++calls, true; }
    bool addPolygon(const std::vector<int32_t>&) override { return ++calls, true; }
    bool addSurface(const VXOSurface& s) override
    {
        return blocks += int(s.colour.blocks.size()), ++calls, true;
    }
    bool addVMap(const VXOVMap&) override { return ++calls, true; }
    bool setPolygonSurface(int32_t, int32_t) override { return ++calls, true; }
    bool addTag(const std::string&) override { return ++calls, true; }
    bool addClip(VXOClip&) override { return ++calls, true; }
    bool finish() override { return ++calls, true; }
    int calls = 0;
    int blocks = 0;
};

// Names longer than a short-string buffer, so that strings allocate too.
static const char* const kLong = "a name long enough to live on the heap";

static VXOWriter richFile()
{
    VXOWriter w;
    w.form();
    w.chunk("LAYR").u2(0).u2(0).f4(0).f4(0).f4(0).end();
    w.chunk("PNTS");
    for (int i = 0; i < 40; ++i)
        w.f4(float(i));
    w.end();
    w.chunk("POLS").id4("FACE").u2(3).vx(0).vx(1).vx(2).u2(4).vx(0).vx(1).vx(2).vx(3).end();
    w.chunk("TAGS").s0(kLong).s0("short").end();
    w.chunk("PTAG").id4("SURF").vx(0).vx(0).vx(1).vx(0).end();
    w.chunk("SURF").s0(kLong).s0(kLong).sub("COLR").f4(1).f4(1).f4(1).vx(0).end();
    for (int i = 0; i < 3; ++i) {
        w.sub("BLOK").sub("IMAP").s0(kLong).sub("CHAN").id4("COLR").end().end();
        w.sub("IMAG").vx(0).end().sub("VMAP").s0(kLong).end();
        w.sub("TMAP").sub("OREF").s0(kLong).end().end().end();
    }
    w.end();
    w.chunk("VMAD").id4("TXUV").u2(2).s0(kLong);
    for (int i = 0; i < 20; ++i)
        w.vx(uint32_t(i)).vx(0).f4(0.5f).f4(0.5f);
    w.end();
    w.chunk("CLIP").u4(1).sub("STIL").s0(kLong).end().end();
    w.end();
    return w;
}

TEST(VXOLoadAlloc, EachAllocationFailureLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("object.vxo");
    ASSERT_TRUE(richFile().save(path.toStdString()));

    int failedLoads = 0;
    for (long n = 1;; ++n) {
        CountingReader reader;
        VXOFile file(path, &reader);
        armAllocationFailure(n - 1, requestedByQt);
        bool threw = false;
        bool result = false;
        try {
            result = loadVXO(&file);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        disarmAllocationFailure();
        if (!threw) {
            // Every allocation point has been failed once; this load ran to the end.
            EXPECT_TRUE(result);
            EXPECT_EQ(reader.calls, 12);
            EXPECT_EQ(reader.blocks, 3);
            break;
        }
        ++failedLoads;
        ASSERT_LT(n, 100000) << "the load never completes";
    }
    // The file has lists, strings and blocks to build, so failures must have been injected.
    EXPECT_GT(failedLoads, 0);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}
