#include "media/ModelPackage.h"

#include <cstdio>
#include <cstring>

#include "runtime/Diagnostics.h"
#include "runtime/Runtime.h"
#include "runtime/StringBuffer.h"

RefArray<V3dMaterial> materialTable;
Ref<V3dModel> modelList;

namespace {

// Empties the registries (run by initRuntime): the models, then each material's
// texture and the material, then the table.
void resetModelRegistry() {
    modelList = nullptr;
    for (int32_t i = 0; i < materialTable.length && materialTable.data; ++i) {
        if (materialTable[i]) materialTable[i]->texture = nullptr;
        materialTable[i] = nullptr;
    }
    materialTable = RefArray<V3dMaterial>();
}

const bool g_registryResetInstalled = (setModelRegistryReset(resetModelRegistry), true);

// Big-endian reading over the runtime's buffered bytes, remembering whether the
// data ended before a value was complete, and reporting the first damage met.
class PackageReader {
public:
    PackageReader(const char* file, InputStream* stream) : m_file(file), m_stream(stream) {}

    int32_t byte() {
        int32_t b = readByte();
        if (b < 0) ended = true;
        return b;
    }
    int32_t u16() {
        int32_t high = byte();
        int32_t low = byte();
        return (high << 8 | low) & 0xFFFF;
    }
    int32_t s32() {
        uint32_t v = 0;
        for (int32_t k = 0; k < 4; ++k) v = v << 8 | static_cast<uint32_t>(byte() & 0xFF);
        return static_cast<int32_t>(v);
    }
    // Reads values.length entries; for an array whose block could not be had they
    // are read past, so the records after it still line up.
    void shorts(ShortArray& values) {
        for (int32_t k = 0; k < values.length && !ended; ++k) {
            int16_t v = static_cast<int16_t>(u16());
            if (values.data) values[k] = v;
        }
    }
    // The bytes still to come: those in the shared buffer and those in the file.
    int64_t bytesLeft() const {
        int64_t buffered = readLimit > readPos ? readLimit - readPos : 0;
        return buffered + (m_stream ? m_stream->bytesLeft() : 0);
    }
    // Whether `bytes` more are there; when not, the file is cut short in `where`
    // (a model's name, or null for the material table) and reading ends, before
    // anything is made for the data the file cannot hold.
    bool holds(int64_t bytes, const String* where) {
        if (bytesLeft() >= bytes) return true;
        cutShort(where);
        return false;
    }
    void cutShort(const String* where) {
        ended = true;
        char what[320];
        if (where)
            std::snprintf(what, sizeof what, "cut short in model '%s'", where->text);
        else
            std::snprintf(what, sizeof what, "cut short in the material table");
        damaged(what);
    }
    // Reports the first damage of the file, once.
    void damaged(const char* what) {
        if (m_reported) return;
        m_reported = true;
        reportDataFile(m_file, what);
    }
    bool ended = false;
    // The material table could not be had: faces naming materials are not damage.
    bool materialsLost = false;

private:
    const char* m_file;
    InputStream* m_stream;
    bool m_reported = false;
};

bool lacksFaceMemory(const V3dModel* model) {
    return model->corner1.unallocated() || model->corner2.unallocated() || model->corner3.unallocated() ||
           model->faceMaterial.unallocated();
}

// Keeps the faces whose every corner and material can be drawn: a vertex number
// below positionCount + aliases, an alias naming a position vertex, a material
// that exists. The face arrays shrink to the faces kept; returns how many went,
// or -1 when the smaller arrays could not be had.
int32_t keepDrawableFaces(V3dModel* model, int32_t materials) {
    int32_t faces = model->corner1.length;
    int32_t limit = model->positionCount + model->vertexAlias.length;
    auto cornerOk = [&](int32_t v) {
        if (v < 0 || v >= limit) return false;
        if (v < model->positionCount) return true;
        int32_t a = model->vertexAlias[v - model->positionCount];
        return a >= 0 && a < model->positionCount;
    };
    int32_t kept = 0;
    for (int32_t f = 0; f < faces; ++f) {
        int32_t material = static_cast<int8_t>(model->faceMaterial[f]);
        if (!cornerOk(model->corner1[f]) || !cornerOk(model->corner2[f]) || !cornerOk(model->corner3[f]) ||
            material < 0 || material >= materials)
            continue;
        ++kept;
    }
    if (kept == faces) return 0;
    ShortArray c1 = model->corner1, c2 = model->corner2, c3 = model->corner3;
    ByteArray m = model->faceMaterial;
    model->allocFaces(kept);
    if (lacksFaceMemory(model)) return -1;
    int32_t to = 0;
    for (int32_t f = 0; f < faces; ++f) {
        int32_t material = static_cast<int8_t>(m[f]);
        if (!cornerOk(c1[f]) || !cornerOk(c2[f]) || !cornerOk(c3[f]) || material < 0 || material >= materials)
            continue;
        model->corner1[to] = c1[f];
        model->corner2[to] = c2[f];
        model->corner3[to] = c3[f];
        model->faceMaterial[to] = m[f];
        ++to;
    }
    return faces - kept;
}

// One model record after its name; null when the data ended inside it, the
// model has fewer than 8 vertices, or its arrays could not be had (the model is
// left out, as a damaged one is, but the records after it are still read). No
// array is made larger than the bytes left in the file can fill.
Ref<V3dModel> readModel(PackageReader& in, const Ref<String>& modelName, int32_t materials) {
    Ref<V3dModel> model(new V3dModel());
    model->name = modelName;
    model->scale = in.s32();
    model->offsetX = in.s32();
    model->offsetY = in.s32();
    model->offsetZ = in.s32();
    int32_t vertices = in.u16();
    if (!in.holds(10LL * vertices + 4, modelName.get())) return nullptr; // then the alias and face counts
    model->allocVertices(vertices);
    in.shorts(model->vx);
    in.shorts(model->vy);
    in.shorts(model->vz);
    in.shorts(model->vs);
    in.shorts(model->vt);
    int32_t aliases = in.u16();
    if (!in.holds(2LL * aliases + 2, modelName.get())) return nullptr;
    model->vertexAlias = ShortArray::create(aliases);
    in.shorts(model->vertexAlias);
    int32_t faces = in.u16();
    if (!in.holds(7LL * faces, modelName.get())) return nullptr;
    model->allocFaces(faces);
    in.shorts(model->corner1);
    in.shorts(model->corner2);
    in.shorts(model->corner3);
    for (int32_t f = 0; f < faces && !in.ended; ++f) {
        auto material = static_cast<uint8_t>(in.byte());
        if (model->faceMaterial.data) model->faceMaterial[f] = material;
    }
    if (in.ended) {
        in.cutShort(modelName.get());
        return nullptr;
    }
    char what[360];
    if (vertices < 8) {
        std::snprintf(what, sizeof what, "model '%s' has %d vertices, fewer than its 8 box corners",
                      modelName->text, vertices);
        in.damaged(what);
        return nullptr;
    }
    if (model->vx.unallocated() || model->vy.unallocated() || model->vz.unallocated() ||
        model->vs.unallocated() || model->vt.unallocated() || model->vertexAlias.unallocated() ||
        lacksFaceMemory(model.get()))
        return nullptr;
    int32_t dropped = keepDrawableFaces(model.get(), materials);
    if (dropped < 0) return nullptr;
    if (dropped > 0 && !in.materialsLost) {
        std::snprintf(what, sizeof what, "model '%s': %d of %d faces name a vertex or material it lacks",
                      modelName->text, dropped, faces);
        in.damaged(what);
    }
    return model;
}

} // namespace

void loadModels(const Ref<String>& name, const Ref<Vilib>&) {
    (void)g_registryResetInstalled;
    initRuntime();
    Ref<StringBuffer> path(new StringBuffer());
    path->appendChar('/');
    path->appendString(name);
    path->appendCString(".bin");
    Ref<InputStream> stream = openDataStream(path->chars());
    if (!stream) {
        std::printf("V3dModel open error\n");
        std::fflush(stdout);
        return;
    }
    setReadStream(stream);
    PackageReader in(path->chars(), stream.get());

    int32_t count = in.byte();
    materialTable = RefArray<V3dMaterial>::create(count < 0 ? 0 : count + 1);
    // Without memory for the table the materials are read past and not kept, so
    // the models keep no faces: they are there, but draw nothing.
    if (materialTable.unallocated()) {
        materialTable = RefArray<V3dMaterial>();
        in.materialsLost = true; // the faces then go for want of memory, not for damage
    }
    int32_t materials = 0;
    for (int32_t i = 0; i < count && !in.ended; ++i) {
        Ref<V3dMaterial> material(new V3dMaterial());
        material->name = readString();
        Ref<String> textureName = readString();
        if (!textureName) {
            material->colour = in.s32();
        } else {
            Ref<V3dTexture> texture(new V3dTexture());
            texture->name = textureName;
            material->texture = texture;
            material->upLit = in.byte() == 1 ? 1 : 0;
            texture->coordShift = in.byte();
        }
        if (in.ended) {
            in.cutShort(nullptr);
            break;
        }
        if (i >= materialTable.length) continue;
        materialTable[i] = material;
        materials = i + 1;
    }

    while (!in.ended) {
        Ref<String> modelName = readString();
        if (!modelName) {
            // No name: the end mark, or the end of the data where a name should be.
            if (readLimit < 0) in.damaged("ends without its end mark");
            break;
        }
        Ref<V3dModel> model = readModel(in, modelName, materials);
        if (!model) continue;
        model->next = modelList;
        modelList = model;
    }
    stream->close();
    setReadStream(nullptr);
}

Ref<V3dModel> findModel(const Ref<String>& name) {
    for (V3dModel* model = modelList.get(); model; model = model->next.get())
        if (model->name == name || model->name->equals(name.get())) return model;
    return nullptr;
}

void releaseSpareTextures(const char* prefix, Vilib* library) {
    size_t prefixLength = prefix ? std::strlen(prefix) : 0;
    for (int32_t i = 0; i < materialTable.length && materialTable.data; ++i) {
        V3dMaterial* material = materialTable[i].get();
        if (!material || !material->texture) continue;
        V3dTexture* texture = material->texture.get();
        const char* textureName = texture->name ? texture->name->text : "";
        if (prefix && std::strncmp(textureName, prefix, prefixLength) == 0) {
            texture->texels.reset();
        } else if (!texture->texels.data && library) {
            int32_t index = library->indexOf(texture->name);
            if (index < 0) continue;
            Ref<Vpicture> picture = library->getPicture(index);
            if (picture)
                texture->setPicture(texture->name, picture->pixels, picture->width, picture->height,
                                    picture->opaque ? 0 : 1);
        }
    }
}
