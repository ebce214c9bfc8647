// Writing a Layer3DInfo as the host's 3D-layer descriptor.
//
// Every put is checked: the first key, descriptor, list, host string or put the host refuses
// stops the function that needed it with result 1, and that failure travels up to the caller,
// so an incomplete descriptor is never reported as written. What was put before stays.

#include "scene/Layer3D.h"

#include "scene/SceneDescriptor.h"
#include "scene/TextHelpers.h"

#include <cstddef>

namespace {

// Puts values into one descriptor. After the first failure nothing more is put.
struct Writer {
    // Borrowed suite table; ds() dereferences it without a check, so every public writer first
    // passes it through haveWriterSuites.
    const DescriptorSuites* suites;
    DescriptorRef target;
    // Sticky: once false, key() hands out 0 and each put is skipped, so the first failure is the
    // one that result() reports as 1.
    bool ok = true;

    const HostDescriptorSuite* ds() const { return suites->descriptorSuite; }

    DescriptorKey key(Layer3DKey name)
    {
        // When an earlier step failed, no lookup is made; a lookup that yields id 0 counts as a
        // failure in its own right.
        DescriptorKey id = ok ? layer3DKey(suites, name) : 0;
        ok = ok && id != 0;
        return id;
    }

    // Ands the result into ok, so a later success can never clear an earlier failure.
    void check(SuiteResult result) { ok = ok && result == 0; }

    void integer(Layer3DKey name, int32_t value)
    {
        DescriptorKey id = key(name);
        if (ok)
            check(ds()->putInteger(target, id, value));
    }

    void number(Layer3DKey name, double value)
    {
        DescriptorKey id = key(name);
        if (ok)
            check(ds()->putFloat(target, id, value));
    }

    void boolean(Layer3DKey name, bool value)
    {
        DescriptorKey id = key(name);
        if (ok)
            check(ds()->putBoolean(target, id, value ? 1 : 0));
    }

    // Puts `length` units of `text` as a host string, released after the put.
    void text(Layer3DKey name, const char16_t* text, size_t length)
    {
        const HostZStringSuite* zs = suites->zstringSuite;
        DescriptorKey id = key(name);
        HostString string = nullptr;
        // A null text is swapped for an empty literal. Lengths past UINT32_MAX are refused before
        // the narrowing cast rather than being cut short.
        ok = ok && length <= UINT32_MAX &&
             zs->makeFromUTF16(text ? text : u"", uint32_t(length), &string) == 0 && string;
        if (!ok)
            return;
        check(ds()->putHostString(target, id, string));
        // The host string is released whether or not the put succeeded.
        zs->release(string);
    }

    // Makes an object, lets `fill` put into it, puts it under `name` with class `classKey` and
    // frees it. `fill` returns 0 when everything went in.
    template <class Fill>
    void object(Layer3DKey name, Layer3DKey classKey, Fill fill)
    {
        DescriptorRef object = 0;
        ok = ok && ds()->make(&object) == 0 && object != 0;
        if (!ok)
            return;
        // ok is known true here, so this assignment only records the fill's outcome. The keys are
        // looked up after filling, and the object is freed below in every case once it was made.
        ok = fill(object) == 0;
        DescriptorKey id = key(name);
        DescriptorKey classId = key(classKey);
        if (ok)
            check(ds()->putObject(target, id, classId, object));
        ds()->free(object);
    }

    // An object whose class is its own key.
    template <class Fill>
    void object(Layer3DKey name, Fill fill)
    {
        // Used for the nested objects of this file except the frame reader, whose class name
        // differs from its key.
        object(name, name, fill);
    }

    void colour(const char* name, double red, double green, double blue)
    {
        // The colour gets its own Writer on the nested object; a failure inside it comes back
        // through result() and stops this writer too.
        object(name, [&](DescriptorRef object) {
            Writer w{suites, object};
            w.number("red", red);
            w.number("green", green);
            w.number("blue", blue);
            return w.result();
        });
    }

    // A list made here, filled by `fill` with objects of class `elementClass`, put under `name`.
    // A list the host did not take is freed.
    template <class Fill>
    void list(const char* name, const char* elementClass, Fill fill)
    {
        const HostListSuite* ls = suites->listSuite;
        ListRef list = 0;
        ok = ok && ls->make(&list) == 0 && list != 0;
        if (!ok)
            return;
        // fill receives an append callable. For each element, append makes a descriptor, fills it,
        // looks up the element class and adds the element to the list. The element is freed
        // afterwards either way, and append returns false if any step fails. The class lookup
        // bypasses key(), so it touches ok only through fill's result.
        ok = fill([&](auto fillElement) {
            DescriptorRef element = 0;
            if (ds()->make(&element) != 0 || element == 0)
                return false;
            DescriptorKey classId = layer3DKey(suites, elementClass);
            bool appended =
                fillElement(element) == 0 && classId != 0 && ls->putObject(list, classId, element) == 0;
            ds()->free(element);
            return appended;
        });
        DescriptorKey id = key(name);
        bool put = ok && ds()->putList(target, id, list) == 0;
        // Reached also when fill failed or the name key was missing. The list is freed only here,
        // that is, only when the host did not take it.
        if (!put) {
            ls->free(list);
            ok = false;
        }
    }

    // 0 means every put went in; 1 means something stopped along the way.
    int16_t result() const { return ok ? 0 : 1; }
};

}  // namespace

// Units of a saved state's name before its terminator, within its buffer.
static size_t stateNameLength(const char16_t* name)
{
    // Capped at kStateNameSize - 1, the unit the reader always writes a terminator to, so a name
    // filling its buffer without a terminator is never read past its end.
    size_t length = 0;
    while (length < kStateNameSize - 1 && name[length] != 0)
        ++length;
    return length;
}

static bool haveWriterSuites(const DescriptorSuites* suites)
{
    // Unlike the reader, this does not require the handle suite; writeScene checks it itself
    // before disposing.
    return suites && suites->descriptorSuite && suites->listSuite && suites->keyIdSuite &&
           suites->zstringSuite;
}

// Returns 1 for a null position or missing suites; otherwise it writes the three coordinates and
// three angles as stored.
int16_t writePosition3D(const Position3D* position, const DescriptorSuites* suites, DescriptorRef object)
{
    if (!position || !haveWriterSuites(suites))
        return 1;
    Writer w{suites, object};
    w.number("key3DXPos", position->x);
    w.number("key3DYPos", position->y);
    w.number("key3DZPos", position->z);
    w.number("key3DXAngle", position->angleX);
    w.number("key3DYAngle", position->angleY);
    w.number("key3DZAngle", position->angleZ);
    return w.result();
}

int16_t writeCrossSection3D(const CrossSection3D* crossSection, const DescriptorSuites* suites,
                            DescriptorRef object)
{
    if (!crossSection || !haveWriterSuites(suites))
        return 1;
    const CrossSection3D& c = *crossSection;
    Writer w{suites, object};
    w.colour("key3DCrossSectionPlaneColor", c.planeRed, c.planeGreen, c.planeBlue);
    w.colour("key3DCrossSectionIntersectionColor", c.intersectionRed, c.intersectionGreen,
             c.intersectionBlue);
    w.number("key3DCrossSectionOffset", c.offset);
    w.number("key3DCrossSectionPlaneTilt1", c.planeTilt1);
    w.number("key3DCrossSectionPlaneTilt2", c.planeTilt2);
    w.number("key3DCrossSectionPlaneOpacity", c.planeOpacity);
    // The int16_t is widened to int32_t, and the reader keeps the low 16 bits. For example, -1
    // goes out as -1, comes back as 0xFFFF and is cast to -1 again.
    w.integer("key3DCrossSectionAlignment", c.alignment);
    w.boolean("key3DCrossSectionEnabled", c.enabled);
    w.boolean("key3DCrossSectionPlaneFlip", c.planeFlip);
    w.boolean("key3DCrossSectionPlaneVisible", c.planeVisible);
    w.boolean("key3DCrossSectionIntersectionVisible", c.intersectionVisible);
    return w.result();
}

int16_t writeState3D(const State3D* state, const char16_t* name, const DescriptorSuites* suites,
                     DescriptorRef object)
{
    if (!state || !haveWriterSuites(suites))
        return 1;
    const State3D& s = *state;
    Writer w{suites, object};
    // With no name, as for the current state, the key is not written at all.
    if (name)
        w.text("key3DStateName", name, stateNameLength(name));
    w.object("key3DCurrentCameraPosition",
             [&](DescriptorRef position) { return writePosition3D(&s.cameraPosition, suites, position); });
    // Stored in degrees and sent in radians; the reader multiplies by kRadiansToDegrees to undo
    // this.
    w.number("key3DCurrentFOV", s.fieldOfView * kDegreesToRadians);
    w.object("key3DCurrentPosition",
             [&](DescriptorRef position) { return writePosition3D(&s.objectPosition, suites, position); });
    w.number("key3DCurrentObjectXScale", s.objectScaleX);
    w.number("key3DCurrentObjectYScale", s.objectScaleY);
    w.number("key3DCurrentObjectZScale", s.objectScaleZ);
    // An integer, not a boolean, as the host keeps it.
    w.integer("key3DOrthographic", s.orthographic ? 1 : 0);
    w.number("key3DOrthographicScale", s.orthographicScale);
    w.colour("key3DAuxilaryColor", s.auxiliaryRed, s.auxiliaryGreen, s.auxiliaryBlue);
    w.colour("key3DFaceColor", s.faceRed, s.faceGreen, s.faceBlue);
    w.number("key3DOpacity", s.opacity);
    w.number("key3DLineWidth", s.lineWidth);
    w.number("key3DCreaseValue", s.creaseValue);
    w.integer("key3DRenderMode", s.renderMode);
    w.integer("key3DLightMode", s.lightMode);
    w.number("key3DTime", s.time);
    w.object("key3DCrossSection",
             [&](DescriptorRef section) { return writeCrossSection3D(&s.crossSection, suites, section); });
    return w.result();
}

// The record's scene as a nested scene descriptor. A scene that cannot be converted is left out.
static void writeScene(Writer& w, const Layer3DInfo& record)
{
    const DescriptorSuites* suites = w.suites;
    HostHandle handle = nullptr;
    // Skipped after an earlier failure, for a null scene, or when sceneToDescriptor reports false;
    // none of these sets ok to false.
    if (!w.ok || !record.scene ||
        !sceneToDescriptor(suites->descriptorSuite, suites->listSuite, record.scene, &handle))
        return;
    DescriptorRef scene = 0;
    // A handle that cannot be turned back into a descriptor just leaves the scene out. Only a
    // refused key or put marks the writer failed.
    if (w.ds()->fromHandle(handle, &scene) == 0 && scene != 0) {
        // The key doubles as the object's class.
        DescriptorKey id = w.key("key3DScene");
        if (w.ok)
            w.check(w.ds()->putObject(w.target, id, id, scene));
        w.ds()->free(scene);
    }
    // The handle was only the way in; give it back when the caller lends the handle suite.
    if (suites->handleSuite && suites->handleSuite->disposeRegularHandle)
        suites->handleSuite->disposeRegularHandle(handle);
}

int16_t writeFrameReader(const Layer3DInfo* record, const DescriptorSuites* suites, DescriptorRef object)
{
    if (!record || !haveWriterSuites(suites))
        return 1;
    const Layer3DInfo& r = *record;
    Writer w{suites, object};
    // The type and version keys are written for the host; the reader in this program does not read
    // them back.
    w.integer("frameReaderType", int32_t(fourCC("M3FR")));
    w.integer("descVersion", 1);
    w.object("documentSize", [&](DescriptorRef size) {
        Writer o{suites, size};
        o.integer("width", r.documentWidth);
        o.integer("height", r.documentHeight);
        return o.result();
    });
    w.object("offset", [&](DescriptorRef offset) {
        Writer o{suites, offset};
        o.integer("width", r.offsetWidth);
        o.integer("height", r.offsetHeight);
        return o.result();
    });
    writeScene(w, r);
    w.integer("key3DViewIndex", r.viewIndex);
    if (r.fileName)
        w.text("key3DFileName", r.fileName, wideLength(r.fileName));
    w.number("key3DDuration", r.duration);

    // A count without its array holds nothing to send.
    uint32_t stateCount = r.states ? r.stateCount : 0;
    // States go in index order. A null stateNames array sends every state unnamed. The first
    // append that fails ends the loop, so the list is freed and the writer fails.
    w.list("key3DStateList", "key3DState", [&](auto append) {
        for (uint32_t i = 0; i < stateCount; ++i) {
            const char16_t* name = r.stateNames ? r.stateNames[i] : nullptr;
            if (!append([&](DescriptorRef state) { return writeState3D(&r.states[i], name, suites, state); }))
                return false;
        }
        return true;
    });
    w.boolean("key3DTexturesExternal", r.texturesExternal);
    w.boolean("key3DTexturesVisible", r.texturesVisible);
    w.list("key3DTextureList", "key3DTextureObject", [&](auto append) {
        // The count is trusted while each parallel array may be null. A missing name or path goes
        // to text as null, and text substitutes an empty string.
        for (uint32_t i = 0; i < r.textureCount; ++i) {
            bool appended = append([&](DescriptorRef texture) {
                const char16_t* name = r.textureNames ? r.textureNames[i] : nullptr;
                const char16_t* path = r.texturePaths ? r.texturePaths[i] : nullptr;
                Writer o{suites, texture};
                o.text("key3DTextureName", name, wideLength(name));
                o.text("key3DTexturePath", path, wideLength(path));
                // With no visible array the key is omitted, and the reader then keeps its starting
                // value of 1.
                if (r.textureVisible)
                    o.boolean("key3DTextureVisible", r.textureVisible[i]);
                // A missing type array sends 0, the same value the reader starts each texture
                // with.
                o.integer("key3DTextureType", r.textureTypes ? r.textureTypes[i] : 0);
                return o.result();
            });
            if (!appended)
                return false;
        }
        return true;
    });
    // The current state is written without a name, matching the reader, which passes a null name
    // for it.
    w.object("key3DState",
             [&](DescriptorRef state) { return writeState3D(&r.currentState, nullptr, suites, state); });
    return w.result();
}

int16_t writeLayer3DInfo(const DescriptorSuites* suites, DescriptorRef descriptor, const Layer3DInfo* record)
{
    if (!record || !haveWriterSuites(suites))
        return 1;
    const Layer3DInfo& r = *record;
    Writer w{suites, descriptor};
    // The pixel source type and version come first. Size, origin and scale follow as nested
    // objects, each of which is filled by its own Writer.
    w.integer("pixelSourceType", int32_t(fourCC("3dKX")));
    w.integer("descVersion", 1);
    w.object(fourCC("Sz  "), [&](DescriptorRef size) {
        Writer o{suites, size};
        o.integer(fourCC("Hrzn"), r.sizeHorizontal);
        o.integer(fourCC("Vrtc"), r.sizeVertical);
        return o.result();
    });
    w.object("origin", [&](DescriptorRef origin) {
        Writer o{suites, origin};
        o.integer(fourCC("Hrzn"), r.originHorizontal);
        o.integer(fourCC("Vrtc"), r.originVertical);
        return o.result();
    });
    w.object("scale", [&](DescriptorRef scale) {
        Writer o{suites, scale};
        o.number("x", r.scaleX);
        o.number("y", r.scaleY);
        return o.result();
    });
    // Here the class is "FrameReader", while the key is "frameReader"; the reader looks up only
    // the key and ignores the class.
    w.object("frameReader", "FrameReader",
             [&](DescriptorRef frameReader) { return writeFrameReader(&r, suites, frameReader); });
    // Any failure in the frame reader, down to a single texture, reaches the caller here as 1.
    return w.result();
}
