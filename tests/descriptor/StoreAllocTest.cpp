// Running out of memory in any request of the descriptor store gives the out-of-memory result,
// leaves what the request was given as it was, and leaks nothing (the leak checker of the
// sanitizer build watches the whole program). Every form of operator new is replaced in this
// program, to fail each request in turn.

#include "tests/descriptor/DescriptorTestSupport.h"

#include "host/descriptor/DescriptorJson.h"
#include "tests/support/FailingNew.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using StoreAllocTest = StandInTest;

std::string json(DescriptorRef descriptor)
{
    std::string text;
    return descriptorToJson(descriptor, text) ? text : std::string("none");
}

// Runs suite requests with the one failure at the `failAt`-th allocation they make together.
struct ArmedRun {
    long countdown;
    bool failed = false;

    // Runs the request armed, unless the failure has come; true when it failed the request.
    bool run(const std::function<SuiteResult()>& request, SuiteResult& result)
    {
        if (failed) {
            result = request();
            return false;
        }
        armAllocationFailure(countdown);
        result = request();
        failed = disarmAllocationFailure(&countdown);
        return failed;
    }
};

}  // namespace

TEST_F(StoreAllocTest, EachFailedAllocationGivesOutOfMemoryAndChangesNothing)
{
    const std::vector<char> large(100 * 1024, 'L');
    const char small[5] = {1, 2, 3, 4, 5};
    long failures = 0;
    for (long failAt = 0;; ++failAt) {
        SCOPED_TRACE("failing allocation " + std::to_string(failAt));
        ArmedRun armed{failAt};
        SuiteResult result = 0;
        DescriptorRef top = 0;
        if (armed.run([&] { return ds->make(&top); }, result)) {
            EXPECT_EQ(result, kDescOutOfMemory);
            EXPECT_TRUE(nothingLive());
            ++failures;
            continue;
        }
        ASSERT_EQ(result, 0);

        // Puts of every kind, a replacement by a longer value and one of large data by small.
        HostString name = nullptr;
        ASSERT_EQ(hostZStringSuite()->makeFromUTF16(u"Grün", 4, &name), 0);
        DescriptorRef object = 0, element = 0;
        ListRef list = 0;
        ASSERT_EQ(ds->make(&object), 0);
        ASSERT_EQ(ds->make(&element), 0);
        ASSERT_EQ(ls->make(&list), 0);
        ASSERT_EQ(ds->putInteger(element, fourCC("Type"), 2), 0);
        ASSERT_EQ(ds->putString(object, fourCC("Nm  "), "inner"), 0);
        const std::vector<std::function<SuiteResult()>> puts = {
            [&] { return ds->putInteger(top, fourCC("int "), 7); },
            [&] { return ds->putFloat(top, fourCC("flt "), 0.5); },
            [&] { return ds->putString(top, fourCC("str "), "short"); },
            [&] { return ds->putData(top, fourCC("big "), int32_t(large.size()), large.data()); },
            [&] { return ds->putData(top, fourCC("data"), 5, small); },
            [&] { return ds->putHostString(top, fourCC("name"), name); },
            [&] { return ls->putFloat(list, 1.5); },
            [&] { return ls->putObject(list, fourCC("mapo"), element); },
            [&] { return ds->putList(top, fourCC("list"), list); },
            [&] { return ds->putObject(top, fourCC("obj "), fourCC("mtlo"), object); },
            [&] { return ds->putString(top, fourCC("str "), "a longer text than before"); },
            [&] { return ds->putData(top, fourCC("big "), 5, small); },
        };
        for (size_t i = 0; i < puts.size(); ++i) {
            const std::string before = json(top);
            if (armed.run(puts[i], result)) {
                EXPECT_EQ(result, kDescOutOfMemory) << "put " << i;
                EXPECT_EQ(json(top), before) << "put " << i;
                ++failures;
            } else {
                EXPECT_EQ(result, 0) << "put " << i;
            }
        }
        // Nodes a failed put did not take are still the caller's.
        if (nodes.find(element)->owner == 0)
            ds->free(element);
        if (nodes.find(list)->owner == 0)
            ls->free(list);
        if (nodes.find(object)->owner == 0)
            ds->free(object);
        hostZStringSuite()->release(name);

        const std::string whole = json(top);
        DescriptorRef copy = 0;
        DescriptorKey classKey = 0;
        if (armed.run([&] { return ds->getObject(top, fourCC("obj "), &classKey, &copy); }, result)) {
            EXPECT_EQ(result, kDescOutOfMemory);
            EXPECT_EQ(copy, 0u);
            ++failures;
        } else if (result == 0) {
            EXPECT_EQ(json(copy), json(object));
            ds->free(copy);
        }
        HostHandle handle = nullptr;
        if (armed.run([&] { return ds->toHandle(top, &handle); }, result)) {
            EXPECT_EQ(result, kDescOutOfMemory);
            EXPECT_EQ(handle, nullptr);
            ++failures;
        } else {
            ASSERT_EQ(result, 0);
        }
        EXPECT_EQ(json(top), whole);
        if (handle) {
            DescriptorRef back = 0;
            if (armed.run([&] { return ds->fromHandle(handle, &back); }, result)) {
                EXPECT_EQ(result, kDescOutOfMemory);
                EXPECT_EQ(back, 0u);
                ++failures;
            } else {
                ASSERT_EQ(result, 0);
                EXPECT_EQ(json(back), whole);
                ds->free(back);
            }
            handles.dispose(handle);
        }
        ds->free(top);
        EXPECT_TRUE(nothingLive());
        if (!armed.failed)
            break;  // past the last allocation: the whole run went through
    }
    EXPECT_GT(failures, 0);
}
