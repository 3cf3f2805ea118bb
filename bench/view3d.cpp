// 3D frames through V3dView, flushed with the whole frame dirty over a cleared
// background: one textured model of 300 triangles covering about a quarter of the
// view, and a scene of four textured models of 432 triangles each (1728 in all)
// overlapping in depth, back faces culled. Sizes 240x320, 480x640, 960x1280.
// Counters: triangles and covered pixels per second. The meshes are made here
// (subdivided boxes and UV spheres with a 64 x 64 texture), so the triangle
// counts do not depend on the data folder. For instruction counts, repeatable
// on a busy machine:
//   valgrind --tool=callgrind build/bench/bench_view3d --benchmark_filter='Scene/240'
//   --benchmark_min_time=0.05
// With KORVANE_BENCH_PNG=DIR set, each benchmark also writes its frame to
// DIR/view3d-NAME-WxH.png, to see what is measured.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/ModelPackage.h"
#include "render3d/V3dView.h"
#include "runtime/Runtime.h"
#include "shell/core/PngWriter.h"

namespace {

// One triangle list in model units before it becomes a V3dModel.
struct Mesh {
    std::vector<int16_t> x, y, z, s, t;
    std::vector<int16_t> corners; // three vertex numbers a face
    int32_t add(double px, double py, double pz, double u, double v) {
        x.push_back(static_cast<int16_t>(std::lround(px * 1000)));
        y.push_back(static_cast<int16_t>(std::lround(py * 1000)));
        z.push_back(static_cast<int16_t>(std::lround(pz * 1000)));
        s.push_back(static_cast<int16_t>(std::lround(u * 512)));
        t.push_back(static_cast<int16_t>(std::lround(v * 512)));
        return static_cast<int32_t>(x.size()) - 1;
    }
    // A face of a shape convex about the origin, turned so that it appears clockwise
    // from outside: (b - a) x (c - a) points into the shape.
    void face(int32_t a, int32_t b, int32_t c) {
        double e1[3] = {double(x[b] - x[a]), double(y[b] - y[a]), double(z[b] - z[a])};
        double e2[3] = {double(x[c] - x[a]), double(y[c] - y[a]), double(z[c] - z[a])};
        double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                       e1[0] * e2[1] - e1[1] * e2[0]};
        double centre[3] = {double(x[a] + x[b] + x[c]), double(y[a] + y[b] + y[c]),
                            double(z[a] + z[b] + z[c])};
        if (n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2] > 0) std::swap(b, c);
        corners.insert(corners.end(),
                       {static_cast<int16_t>(a), static_cast<int16_t>(b), static_cast<int16_t>(c)});
    }
};

// A cube of half-size 1 with n x n quads on every side: 12 n^2 triangles.
Mesh subdividedBox(int32_t n) {
    Mesh m;
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign = -1; sign <= 1; sign += 2) {
            int32_t first = static_cast<int32_t>(m.x.size());
            for (int32_t i = 0; i <= n; ++i) {
                for (int32_t j = 0; j <= n; ++j) {
                    double p[3];
                    p[axis] = sign;
                    p[(axis + 1) % 3] = -1 + 2.0 * i / n;
                    p[(axis + 2) % 3] = -1 + 2.0 * j / n;
                    m.add(p[0], p[1], p[2], double(i) / n, double(j) / n);
                }
            }
            for (int32_t i = 0; i < n; ++i) {
                for (int32_t j = 0; j < n; ++j) {
                    int32_t a = first + i * (n + 1) + j;
                    m.face(a, a + n + 1, a + n + 2);
                    m.face(a, a + n + 2, a + 1);
                }
            }
        }
    }
    return m;
}

// A unit sphere of `slices` x `stacks` quads, one triangle each in the rows at the
// poles: 2 x slices x (stacks - 1) triangles. The texture wraps twice around.
Mesh uvSphere(int32_t slices, int32_t stacks) {
    Mesh m;
    const double pi = 3.14159265358979323846;
    for (int32_t i = 0; i <= stacks; ++i) {
        double polar = pi * i / stacks;
        for (int32_t j = 0; j <= slices; ++j) {
            double azimuth = 2 * pi * j / slices;
            m.add(std::sin(polar) * std::cos(azimuth), std::cos(polar), std::sin(polar) * std::sin(azimuth),
                  2.0 * j / slices, 1.0 - double(i) / stacks);
        }
    }
    for (int32_t i = 0; i < stacks; ++i) {
        for (int32_t j = 0; j < slices; ++j) {
            int32_t a = i * (slices + 1) + j, b = a + slices + 1;
            if (i != 0) m.face(a, b, a + 1);
            if (i != stacks - 1) m.face(a + 1, b, b + 1);
        }
    }
    return m;
}

// The mesh as a model of the package layout: its vertices, the 8 corners of its
// box, no aliases, every face of material 0; 1000 model units are `size` world units.
Ref<V3dModel> toModel(const Mesh& mesh, double size) {
    Ref<V3dModel> model(new V3dModel());
    const int32_t n = static_cast<int32_t>(mesh.x.size());
    model->allocVertices(n + 8);
    for (int32_t v = 0; v < n; ++v) {
        model->vx[v] = mesh.x[v];
        model->vy[v] = mesh.y[v];
        model->vz[v] = mesh.z[v];
        model->vs[v] = mesh.s[v];
        model->vt[v] = mesh.t[v];
    }
    for (int32_t k = 0; k < 8; ++k) {
        model->vx[n + k] = static_cast<int16_t>(k & 1 ? 1000 : -1000);
        model->vy[n + k] = static_cast<int16_t>(k & 2 ? 1000 : -1000);
        model->vz[n + k] = static_cast<int16_t>(k & 4 ? 1000 : -1000);
    }
    model->vertexAlias = ShortArray::create(0);
    const int32_t faces = static_cast<int32_t>(mesh.corners.size() / 3);
    model->allocFaces(faces);
    for (int32_t f = 0; f < faces; ++f) {
        model->corner1[f] = mesh.corners[3 * f];
        model->corner2[f] = mesh.corners[3 * f + 1];
        model->corner3[f] = mesh.corners[3 * f + 2];
    }
    model->scale = static_cast<int32_t>(std::lround(size * 1073741824.0 / 1000));
    return model;
}

// Material 0: a 64 x 64 texture of shaded checks with a little noise.
void makeMaterial() {
    materialTable = RefArray<V3dMaterial>::create(2);
    Ref<V3dMaterial> material(new V3dMaterial());
    Ref<V3dTexture> texture(new V3dTexture());
    IntArray texels = IntArray::create(64 * 64);
    uint32_t seed = 7;
    for (int32_t i = 0; i < 64 * 64; ++i) {
        seed = seed * 1103515245u + 12345u;
        int32_t check = ((i >> 3) ^ (i >> 9)) & 1;
        int32_t g = (check ? 150 : 90) + static_cast<int32_t>((seed >> 16) & 31);
        texels[i] = static_cast<int32_t>(0xFF000000u | static_cast<uint32_t>(g - 30) << 16 |
                                         static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(g / 2));
    }
    texture->name = String::fromCString("bench");
    texture->setPicture(texture->name, texels, 64, 64, 0);
    material->name = texture->name;
    material->texture = texture;
    materialTable[0] = material;
}

struct Placement {
    double x, y, z;
    angle yaw, pitch;
};

// A root 3D view of w x h with a cleared background and the models placed in front
// of a level camera at the origin looking along -z.
struct Scene {
    Scene(int32_t w, int32_t h, const std::vector<Ref<V3dModel>>& models, const std::vector<Placement>& at)
        : view(new V3dView()) {
        view->setSize(w, h);
        view->setFillColour(0xFF304050);
        for (size_t i = 0; i < models.size(); ++i) {
            Ref<Vsprite> node(new Vsprite(models[i].get()));
            node->setPosition(static_cast<fixed>(at[i].x * 32768), static_cast<fixed>(at[i].y * 32768),
                              static_cast<fixed>(at[i].z * 32768));
            node->rotateX(at[i].pitch);
            node->rotateY(at[i].yaw);
            view->insertByDepth(node.get());
        }
        frame();
        // Pixels the models cover: those no longer the background colour.
        for (int32_t i = 0; i < view->m_store.length; ++i)
            if ((view->m_store[i] & 0xFFFFFF) != 0x304050) ++coveredPixels;
    }
    ~Scene() { view->destroyTree(); }
    void frame() {
        view->invalidateAll();
        view->flush();
    }
    Ref<V3dView> view;
    int64_t coveredPixels = 0;
};

void report(benchmark::State& state, const Scene& scene, int64_t triangles, const char* name) {
    if (const char* folder = std::getenv("KORVANE_BENCH_PNG")) {
        std::string path = std::string(folder) + "/view3d-" + name + "-" +
                           std::to_string(scene.view->m_width) + "x" + std::to_string(scene.view->m_height) +
                           ".png";
        writePng(path.c_str(), reinterpret_cast<const uint32_t*>(scene.view->m_store.data),
                 scene.view->m_width, scene.view->m_height, scene.view->m_width);
    }
    state.counters["triangles/s"] =
        benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(scene.coveredPixels),
                                                    benchmark::Counter::kIsIterationInvariantRate);
    state.counters["coverage%"] = 100.0 * static_cast<double>(scene.coveredPixels) /
                                  static_cast<double>(scene.view->m_width * scene.view->m_height);
    state.counters["triangles"] = static_cast<double>(triangles);
}

void Model(benchmark::State& state) {
    initRuntime();
    makeMaterial();
    std::vector<Ref<V3dModel>> models = {toModel(subdividedBox(5), 1.0)}; // 300 triangles
    Scene scene(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)), models,
                {{0, 0, -7.6, 0x0800, 0x0600}});
    for (auto _ : state) {
        scene.frame();
        benchmark::DoNotOptimize(scene.view->m_store.data);
    }
    report(state, scene, models[0]->corner1.length, "model");
    initRuntime();
}
BENCHMARK(Model)->Args({240, 320})->Args({480, 640})->Args({960, 1280})->Unit(benchmark::kMillisecond);

void Scene4(benchmark::State& state) {
    initRuntime();
    makeMaterial();
    // Two boxes and two spheres of 432 triangles each, partly hiding one another.
    std::vector<Ref<V3dModel>> models = {toModel(subdividedBox(6), 1.0), toModel(uvSphere(24, 10), 1.1),
                                         toModel(subdividedBox(6), 0.9), toModel(uvSphere(24, 10), 1.2)};
    Scene scene(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)), models,
                {{-0.9, 1.2, -9, 0x0700, 0x0400},
                 {0.8, 0.6, -8, 0, 0},
                 {-0.5, -0.8, -7, -0x0900, 0x0300},
                 {0.9, -1.5, -10, 0x1000, 0}});
    int64_t triangles = 0;
    for (const Ref<V3dModel>& m : models) triangles += m->corner1.length;
    for (auto _ : state) {
        scene.frame();
        benchmark::DoNotOptimize(scene.view->m_store.data);
    }
    report(state, scene, triangles, "scene");
    initRuntime();
}
BENCHMARK(Scene4)
    ->Name("Scene")
    ->Args({240, 320})
    ->Args({480, 640})
    ->Args({960, 1280})
    ->Unit(benchmark::kMillisecond);

} // namespace
