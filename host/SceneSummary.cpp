/*
 * Turns a scene descriptor held in the DescriptorStore into a SceneSummary, and prints that
 * summary as text. summarizeScene walks the scene's object lists through small lookup helpers.
 * Each helper reads one key and falls back to an empty string or zero when the key is missing or
 * holds another kind, so a partial scene still yields a summary. printSceneSummary reads only the
 * filled structure: it prints meshes and materials, while the light, camera and instance counts
 * stay in the structure unprinted.
 */
#include "host/SceneSummary.h"

#include "host/descriptor/DescriptorStore.h"

#include <charconv>

// The value under `key` when it is one of `kind`.
static bool valueOf(DescriptorRef descriptor, DescriptorKey key, DescKind kind, DescValue& value)
{
    return DescriptorStore::instance().get(descriptor, key, value) && value.kind == kind;
}

static std::string stringOf(DescriptorRef descriptor, DescriptorKey key)
{
    DescValue value;
    return valueOf(descriptor, key, DescKind::String, value) ? value.bytes() : std::string();
}

static double floatOf(DescriptorRef descriptor, DescriptorKey key)
{
    DescValue value;
    return valueOf(descriptor, key, DescKind::Float, value) ? value.number : 0.0;
}

static int64_t elementsOf(DescriptorRef descriptor, DescriptorKey key, size_t elementSize)
{
    DescValue value;
    // Counts only whole elements. A Data value of 50 bytes with elementSize 24 gives 2, and the
    // trailing 2 bytes are dropped; a missing key or another kind gives 0.
    return valueOf(descriptor, key, DescKind::Data, value) ? int64_t(valueSize(value) / elementSize) : 0;
}

// The descriptors held as objects by the list under `key`.
static std::vector<DescriptorRef> objectsOf(DescriptorRef descriptor, DescriptorKey key)
{
    std::vector<DescriptorRef> objects;
    DescValue value;
    if (!valueOf(descriptor, key, DescKind::List, value))
        return objects;
    // Elements of other kinds are skipped, so the result can be shorter than the list.
    for (const DescEntry& element : DescriptorStore::instance().entries(value.node))
        if (element.value.kind == DescKind::Object)
            objects.push_back(element.value.node);
    return objects;
}

bool summarizeScene(DescriptorRef scene, SceneSummary& summary)
{
    // An unknown descriptor returns false and leaves `summary` as it was.
    if (!DescriptorStore::instance().findDescriptor(scene))
        return false;
    // The reset keeps a reused summary from carrying meshes or materials over from an earlier
    // scene.
    summary = SceneSummary{};
    for (DescriptorRef mesh : objectsOf(scene, fourCC("mshl"))) {
        MeshSummary m;
        m.name = stringOf(mesh, fourCC("Nm  "));
        m.vertices = elementsOf(mesh, fourCC("verl"), 24);
        m.normals = elementsOf(mesh, fourCC("nrml"), 24);
        m.uvs = elementsOf(mesh, fourCC("uvl "), 16);
        m.faces = elementsOf(mesh, fourCC("facl"), 36);
        m.corners = elementsOf(mesh, fourCC("faci"), 16);
        summary.meshes.push_back(m);
    }
    for (DescriptorRef material : objectsOf(scene, fourCC("mtll"))) {
        MaterialSummary m;
        m.name = stringOf(material, fourCC("Nm  "));
        // Row c is written into colours[c], so the rows must stay in the same order as the three
        // arrays on the next line.
        const DescriptorKey channels[3][3] = {{fourCC("ared"), fourCC("agrn"), fourCC("ablu")},
                                              {fourCC("dred"), fourCC("dgrn"), fourCC("dblu")},
                                              {fourCC("sred"), fourCC("sgrn"), fourCC("sblu")}};
        double* colours[3] = {m.ambient, m.diffuse, m.specular};
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 3; ++i)
                colours[c][i] = floatOf(material, channels[c][i]);
        for (DescriptorRef map : objectsOf(material, fourCC("mapl"))) {
            std::string path = stringOf(map, fourCC("Nm  "));
            DescValue type;
            // A map without an integer type key gets slot -1. A map without a name string is left
            // out entirely, so textures hold only entries with a path.
            const bool typed = valueOf(map, fourCC("Type"), DescKind::Integer, type);
            if (!path.empty())
                m.textures.push_back(TextureSummary{typed ? type.integer : -1, path});
        }
        summary.materials.push_back(m);
    }
    DescValue total;
    // Read from the scene's own integer key rather than summed from the meshes' face counts; it is
    // 0 when absent.
    summary.faceTotal = valueOf(scene, fourCC("plyc"), DescKind::Integer, total) ? total.integer : 0;
    // Each of these counts takes in only the object elements of its list.
    summary.lights = objectsOf(scene, fourCC("lite")).size();
    summary.cameras = objectsOf(scene, fourCC("caml")).size();
    summary.instances = objectsOf(scene, fourCC("KeFL")).size();
    return true;
}

// Any slot other than 0 or 1, including the -1 of an untyped map, prints as a plain map.
static const char* slotName(int32_t slot)
{
    switch (slot) {
    case 0:
        return "colour texture";
    case 1:
        return "reflection image";
    default:
        return "map";
    }
}

// Six significant digits, as a stream shows a number by default.
static void printNumber(std::ostream& out, double value)
{
    char text[32];
    // General format with precision 6: 0.5 prints as 0.5, and 1234567 prints as 1.23457e+06.
    const std::to_chars_result end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    out.write(text, end.ptr - text);
}

static void printColour(std::ostream& out, const char* label, const double (&colour)[3])
{
    out << label;
    for (double channel : colour) {
        out << ' ';
        printNumber(out, channel);
    }
}

void printSceneSummary(const SceneSummary& summary, std::ostream& out)
{
    out << "Scene: " << summary.meshes.size() << " meshes, " << summary.materials.size() << " materials, "
        << summary.faceTotal << " faces\n";
    int number = 0;
    for (const MeshSummary& mesh : summary.meshes) {
        // Meshes are numbered from 1 in list order. An empty name is left out rather than printed
        // as empty quotes.
        out << "Mesh " << ++number;
        if (!mesh.name.empty())
            out << " \"" << mesh.name << '"';
        out << ": " << mesh.vertices << " vertices, " << mesh.normals << " normals, " << mesh.uvs << " UVs, "
            << mesh.faces << " faces, " << mesh.corners << " corners\n";
    }
    for (const MaterialSummary& material : summary.materials) {
        // Unlike a mesh, a material always shows its name in quotes, even when the name is empty.
        out << "Material \"" << material.name << "\": ";
        printColour(out, "diffuse", material.diffuse);
        printColour(out, ", ambient", material.ambient);
        printColour(out, ", specular", material.specular);
        out << '\n';
        for (const TextureSummary& texture : material.textures)
            out << "  " << slotName(texture.slot) << " (slot " << texture.slot << "): " << texture.path
                << '\n';
    }
}
