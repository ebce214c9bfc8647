// Reading the host's 3D-layer descriptor into a Layer3DInfo.
//
// A value is taken only when its key is present and the host hands it over: a value the host
// refuses (absent, or of another type) leaves its field as the format says for an absent key.
// Every object and list obtained from the host is freed once read; texts are copied into
// buffers made for them and never written past.

#include "Layer3D.h"

#include "OBJScene.h"
#include "Scene3D.h"
#include "SceneFromDescriptor.h"

#include <cstddef>
#include <cstring>

namespace {

// Reads values out of one descriptor.
struct Reader {
    const DescriptorSuites* suites;
    DescriptorRef source;

    const HostDescriptorSuite* ds() const { return suites->descriptorSuite; }

    // The identifier of `name` when the source holds it, else 0.
    DescriptorKey present(Layer3DKey name) const
    {
        DescriptorKey id = layer3DKey(suites, name);
        uint8_t has = 0;
        if (id == 0 || ds()->hasKey(source, id, &has) != 0 || !has)
            return 0;
        return id;
    }

    void integer(Layer3DKey name, int32_t& field) const
    {
        DescriptorKey id = present(name);
        int32_t value = 0;
        if (id && ds()->getInteger(source, id, &value) == 0)
            field = value;
    }

    // True when the value was read.
    bool number(Layer3DKey name, double& field) const
    {
        DescriptorKey id = present(name);
        double value = 0;
        if (!id || ds()->getFloat(source, id, &value) != 0)
            return false;
        field = value;
        return true;
    }

    void boolean(Layer3DKey name, bool& field) const
    {
        DescriptorKey id = present(name);
        uint8_t value = 0;
        if (id && ds()->getBoolean(source, id, &value) == 0)
            field = value != 0;
    }

    // A flag the host may keep as a boolean or as an integer 0 or 1.
    void flag(Layer3DKey name, bool& field) const
    {
        DescriptorKey id = present(name);
        uint8_t value = 0;
        int32_t number = 0;
        if (id && ds()->getBoolean(source, id, &value) == 0)
            field = value != 0;
        else if (id && ds()->getInteger(source, id, &number) == 0)
            field = number != 0;
    }

    // Runs `read` on the object under `name`, when there is one, and frees it.
    template <class Read>
    void object(Layer3DKey name, Read read) const
    {
        DescriptorKey id = present(name);
        DescriptorKey classKey = 0;
        DescriptorRef object = 0;
        if (!id || ds()->getObject(source, id, &classKey, &object) != 0 || object == 0)
            return;
        read(object);
        ds()->free(object);
    }

    void colour(const char* name, double& red, double& green, double& blue) const
    {
        object(name, [&](DescriptorRef colour) {
            Reader r{suites, colour};
            r.number("red", red);
            r.number("green", green);
            r.number("blue", blue);
        });
    }

    // The host string under `name`, when there is one, released after `copy` has read it.
    template <class Copy>
    void hostString(Layer3DKey name, Copy copy) const
    {
        DescriptorKey id = present(name);
        HostString string = nullptr;
        if (!id || ds()->getHostString(source, id, &string) != 0 || !string)
            return;
        copy(string);
        suites->zstringSuite->release(string);
    }

    // The text under `name` in a new buffer of its length plus two units; null when absent or
    // when memory runs out.
    char16_t* text(Layer3DKey name) const
    {
        char16_t* buffer = nullptr;
        hostString(name, [&](HostString string) {
            const HostZStringSuite* zs = suites->zstringSuite;
            uint32_t length = 0;
            if (zs->lengthAsUTF16(string, &length) != 0 || length > UINT32_MAX - 2)
                return;
            buffer = static_cast<char16_t*>(checkedAllocArray(size_t(length) + 2, sizeof(char16_t)));
            if (!buffer)
                return;
            buffer[length] = 0;
            buffer[length + 1] = 0;
            if (zs->asUTF16(string, buffer, length + 1) != 0) {
                freeBlock(buffer);
                buffer = nullptr;
            }
        });
        return buffer;
    }

    // Runs `read` on each element of the list under `name`, with the element count first, and
    // frees the list. `start(count)` returns false to skip the elements; `read(i, element)`
    // gets 0 for an element the list does not give.
    template <class Start, class Read>
    void list(Layer3DKey name, const char* elementClass, Start start, Read read) const
    {
        const HostListSuite* ls = suites->listSuite;
        DescriptorKey id = present(name);
        ListRef list = 0;
        if (!id || ds()->getList(source, id, &list) != 0 || list == 0)
            return;
        uint32_t count = 0;
        if (ls->count(list, &count) == 0 && start(count)) {
            for (uint32_t i = 0; i < count; ++i) {
                DescriptorKey classKey = layer3DKey(suites, elementClass);
                DescriptorRef element = 0;
                if (ls->getObject(list, i, &classKey, &element) != 0)
                    element = 0;
                read(i, element);
                if (element)
                    ds()->free(element);
            }
        }
        ls->free(list);
    }
};

} // namespace

static bool haveReaderSuites(const DescriptorSuites* suites)
{
    return suites && suites->descriptorSuite && suites->listSuite && suites->keyIdSuite &&
           suites->zstringSuite && suites->handleSuite;
}

// The state a new layer starts with; saved states start from it too.
static State3D startingState()
{
    Layer3DInfo fresh;
    initLayer3DInfo(&fresh, Layer3DSize{0, 0});
    return fresh.currentState;
}

int16_t readPosition3D(Position3D* position, const DescriptorSuites* suites, DescriptorRef object)
{
    if (!position || !haveReaderSuites(suites))
        return 0;
    Reader r{suites, object};
    r.number("key3DXPos", position->x);
    r.number("key3DYPos", position->y);
    r.number("key3DZPos", position->z);
    r.number("key3DXAngle", position->angleX);
    r.number("key3DYAngle", position->angleY);
    r.number("key3DZAngle", position->angleZ);
    return 0;
}

int16_t readCrossSection3D(CrossSection3D* crossSection, const DescriptorSuites* suites, DescriptorRef object)
{
    if (!crossSection || !haveReaderSuites(suites))
        return 0;
    CrossSection3D& c = *crossSection;
    Reader r{suites, object};
    r.colour("key3DCrossSectionPlaneColor", c.planeRed, c.planeGreen, c.planeBlue);
    r.colour("key3DCrossSectionIntersectionColor", c.intersectionRed, c.intersectionGreen, c.intersectionBlue);
    r.number("key3DCrossSectionOffset", c.offset);
    r.number("key3DCrossSectionPlaneTilt1", c.planeTilt1);
    r.number("key3DCrossSectionPlaneTilt2", c.planeTilt2);
    r.number("key3DCrossSectionPlaneOpacity", c.planeOpacity);
    int32_t alignment = 0;
    r.integer("key3DCrossSectionAlignment", alignment);
    c.alignment = int16_t(uint16_t(uint32_t(alignment) & 0xFFFF));
    r.boolean("key3DCrossSectionEnabled", c.enabled);
    r.boolean("key3DCrossSectionPlaneFlip", c.planeFlip);
    r.boolean("key3DCrossSectionPlaneVisible", c.planeVisible);
    r.boolean("key3DCrossSectionIntersectionVisible", c.intersectionVisible);
    return 0;
}

int16_t readState3D(State3D* state, char16_t* name, const DescriptorSuites* suites, DescriptorRef object)
{
    if (!state || !haveReaderSuites(suites))
        return 0;
    State3D& s = *state;
    Reader r{suites, object};
    if (name) {
        r.hostString("key3DStateName", [&](HostString string) {
            if (suites->zstringSuite->asUTF16(string, name, kStateNameSize) != 0)
                name[0] = 0;
            name[kStateNameSize - 1] = 0;
        });
    }
    r.object("key3DCurrentCameraPosition",
             [&](DescriptorRef position) { readPosition3D(&s.cameraPosition, suites, position); });
    if (r.number("key3DCurrentFOV", s.fieldOfView))
        s.fieldOfView *= kRadiansToDegrees;
    r.object("key3DCurrentPosition",
             [&](DescriptorRef position) { readPosition3D(&s.objectPosition, suites, position); });
    r.number("key3DCurrentObjectXScale", s.objectScaleX);
    r.number("key3DCurrentObjectYScale", s.objectScaleY);
    r.number("key3DCurrentObjectZScale", s.objectScaleZ);
    r.colour("key3DAuxilaryColor", s.auxiliaryRed, s.auxiliaryGreen, s.auxiliaryBlue);
    r.colour("key3DFaceColor", s.faceRed, s.faceGreen, s.faceBlue);
    r.number("key3DTime", s.time);
    r.number("key3DOpacity", s.opacity);
    r.number("key3DLineWidth", s.lineWidth);
    r.number("key3DCreaseValue", s.creaseValue);
    r.number("key3DOrthographicScale", s.orthographicScale);
    // Written as an integer, kept by some hosts as a boolean: either is taken.
    r.flag("key3DOrthographic", s.orthographic);
    s.renderMode = 0;
    r.integer("key3DRenderMode", s.renderMode);
    s.lightMode = 0;
    r.integer("key3DLightMode", s.lightMode);
    r.object("key3DCrossSection",
             [&](DescriptorRef section) { readCrossSection3D(&s.crossSection, suites, section); });
    return 0;
}

// The saved states: names and states in arrays of the list's count, each state starting as a new
// layer's current state. Arrays that cannot be had leave the list unread.
static void readStateList(Layer3DInfo& record, const Reader& r)
{
    const DescriptorSuites* suites = r.suites;
    r.list(
        "key3DStateList", "key3DState",
        [&](uint32_t count) {
            char16_t** names = static_cast<char16_t**>(checkedAllocArray(count, sizeof(char16_t*)));
            State3D* states = static_cast<State3D*>(checkedAllocArray(count, sizeof(State3D)));
            if (!names || !states) {
                freeBlock(names);
                freeBlock(states);
                return false;
            }
            State3D start = startingState();
            for (uint32_t i = 0; i < count; ++i) {
                states[i] = start;
                names[i] = static_cast<char16_t*>(checkedAllocArray(kStateNameSize, sizeof(char16_t)));
                if (names[i])
                    names[i][0] = 0;
            }
            record.stateNames = names;
            record.states = states;
            record.stateCount = count;
            return true;
        },
        [&](uint32_t i, DescriptorRef element) {
            if (element)
                readState3D(&record.states[i], record.stateNames[i], suites, element);
        });
}

// The textures: a texture the list does not give, or without a name or path, keeps null texts;
// its visible flag starts at 1 and its type at 0.
static void readTextureList(Layer3DInfo& record, const Reader& r)
{
    const DescriptorSuites* suites = r.suites;
    r.list(
        "key3DTextureList", "key3DTextureObject",
        [&](uint32_t count) {
            char16_t** names = static_cast<char16_t**>(checkedAllocArray(count, sizeof(char16_t*)));
            char16_t** paths = static_cast<char16_t**>(checkedAllocArray(count, sizeof(char16_t*)));
            int32_t* types = static_cast<int32_t*>(checkedAllocArray(count, sizeof(int32_t)));
            bool* visible = static_cast<bool*>(checkedAllocArray(count, sizeof(bool)));
            if (!names || !paths || !types || !visible) {
                freeBlock(names);
                freeBlock(paths);
                freeBlock(types);
                freeBlock(visible);
                return false;
            }
            for (uint32_t i = 0; i < count; ++i) {
                names[i] = nullptr;
                paths[i] = nullptr;
                types[i] = 0;
                visible[i] = true;
            }
            record.textureNames = names;
            record.texturePaths = paths;
            record.textureTypes = types;
            record.textureVisible = visible;
            record.textureCount = count;
            return true;
        },
        [&](uint32_t i, DescriptorRef element) {
            if (!element)
                return;
            Reader t{suites, element};
            record.textureNames[i] = t.text("key3DTextureName");
            record.texturePaths[i] = t.text("key3DTexturePath");
            t.boolean("key3DTextureVisible", record.textureVisible[i]);
            t.integer("key3DTextureType", record.textureTypes[i]);
        });
}

// The nested scene descriptor, handed to the scene reader as a flattened handle.
static void readScene(Layer3DInfo& record, const Reader& r)
{
    const DescriptorSuites* suites = r.suites;
    r.object("key3DScene", [&](DescriptorRef scene) {
        // The scene starts as the OBJ scene set-up leaves it: with no object file to read, none.
        record.scene = newOBJScene();
        HostHandle handle = nullptr;
        if (r.ds()->toHandle(scene, &handle) != 0 || !handle)
            return;
        descriptorToScene(suites->descriptorSuite, suites->listSuite, handle, &record.scene);
        suites->handleSuite->disposeRegularHandle(handle);
    });
}

int16_t readFrameReader(Layer3DInfo* record, const DescriptorSuites* suites, DescriptorRef object)
{
    if (!record || !haveReaderSuites(suites))
        return 0;
    Layer3DInfo& l = *record;
    Reader r{suites, object};
    l.offsetWidth = 0;
    l.offsetHeight = 0;
    r.object("offset", [&](DescriptorRef offset) {
        Reader o{suites, offset};
        o.integer("width", l.offsetWidth);
        o.integer("height", l.offsetHeight);
    });
    r.object("documentSize", [&](DescriptorRef size) {
        Reader o{suites, size};
        o.integer("width", l.documentWidth);
        o.integer("height", l.documentHeight);
    });
    r.number("key3DDuration", l.duration);
    if (r.present("key3DFileName"))
        l.fileName = r.text("key3DFileName");
    r.integer("key3DViewIndex", l.viewIndex);
    readStateList(l, r);
    r.boolean("key3DTexturesExternal", l.texturesExternal);
    r.boolean("key3DTexturesVisible", l.texturesVisible);
    readTextureList(l, r);
    r.object("key3DState", [&](DescriptorRef state) { readState3D(&l.currentState, nullptr, suites, state); });
    readScene(l, r);
    return 0;
}

int16_t descriptorToLayer3DInfo(const DescriptorSuites* suites, DescriptorRef descriptor, Layer3DInfo* record)
{
    if (!record || !haveReaderSuites(suites))
        return 1;
    Layer3DInfo& l = *record;
    Reader r{suites, descriptor};
    l.textureFunction = 0;
    r.integer("key3DTextureFunction", l.textureFunction);
    l.textureSizeFunction = 0;
    r.integer("key3DTextureSizeFunction", l.textureSizeFunction);

    int32_t originHorizontal = 0, originVertical = 0;
    r.object("origin", [&](DescriptorRef origin) {
        Reader o{suites, origin};
        o.integer(fourCC("Hrzn"), originHorizontal);
        o.integer(fourCC("Vrtc"), originVertical);
    });
    double scaleX = 1.0, scaleY = 1.0;
    r.object("scale", [&](DescriptorRef scale) {
        Reader o{suites, scale};
        o.number("x", scaleX);
        o.number("y", scaleY);
    });
    int32_t sizeHorizontal = l.sizeHorizontal, sizeVertical = l.sizeVertical;
    r.object(fourCC("Sz  "), [&](DescriptorRef size) {
        Reader o{suites, size};
        o.integer(fourCC("Hrzn"), sizeHorizontal);
        o.integer(fourCC("Vrtc"), sizeVertical);
    });
    l.originHorizontal = originHorizontal;
    l.originVertical = originVertical;
    l.scaleX = scaleX;
    l.scaleY = scaleY;
    l.sizeHorizontal = sizeHorizontal;
    l.sizeVertical = sizeVertical;

    r.object("frameReader", [&](DescriptorRef frameReader) { readFrameReader(&l, suites, frameReader); });
    return 0;
}
