// The triangle rasterizer on synthetic textured meshes: closed spheres of
// shaded, textured faces projected and drawn through drawTriangle over a
// cleared frame (back faces culled, depth-tested), as the 3D view draws models.
//
//   build/bench/bench_raster
//   build/bench/bench_raster --benchmark_filter='FourMeshes/240'
//
// Instruction counts, which are repeatable where timings are not (one frame
// after one warm-up frame; compare the fillTriangle and drawTriangle totals):
//
//   valgrind --tool=callgrind --callgrind-out-file=raster.cg build/bench/bench_raster
//       --benchmark_filter='FourMeshes/240' --benchmark_min_time=0     (one line)
//   callgrind_annotate raster.cg | head -30
//
// Counters: ms per frame (the time column), faces submitted and pixels
// covered per second, and per frame the faces, fills and covered pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "render3d/TriangleRasterizer.h"

namespace {

constexpr fixed kOne = 0x8000;
// The cleared frame: white at the farthest depth (a byte pattern, so clearing is a memset).
constexpr int32_t kClear = -1;

// A closed UV sphere in camera space: vertex positions, texture coordinates
// (model units, two repeats around, one from pole to pole) and shades lit from above.
struct Mesh {
    struct Vertex {
        fixed x, y, z;
        fixed s, t;
        int32_t shade;
    };
    std::vector<Vertex> vertices;
    std::vector<int32_t> faces; // three vertex numbers each, clockwise on screen when facing the camera

    // slices x (stacks - 1) x 2 faces.
    Mesh(int slices, int stacks, double radius, double cx, double cy, double cz) {
        auto push = [&](double px, double py, double pz, double u, double v, double ny) {
            Vertex w;
            w.x = static_cast<fixed>((cx + px * radius) * kOne);
            w.y = static_cast<fixed>((cy + py * radius) * kOne);
            w.z = static_cast<fixed>((cz + pz * radius) * kOne);
            w.s = static_cast<fixed>(u * 1024) * kOne;
            w.t = static_cast<fixed>(v * 512) * kOne;
            w.shade = (-16384 - static_cast<int32_t>(ny * 0x8000) / 2) * 256;
            vertices.push_back(w);
        };
        const double pi = 3.14159265358979323846;
        for (int i = 0; i <= stacks; ++i) {
            double a = pi * i / stacks;
            for (int j = 0; j <= slices; ++j) {
                double b = 2 * pi * j / slices;
                double px = std::sin(a) * std::cos(b), py = std::cos(a), pz = std::sin(a) * std::sin(b);
                push(px, py, pz, double(j) / slices, 1 - double(i) / stacks, py);
            }
        }
        auto at = [&](int i, int j) { return i * (slices + 1) + j; };
        for (int i = 0; i < stacks; ++i)
            for (int j = 0; j < slices; ++j) {
                if (i != 0) faces.insert(faces.end(), {at(i, j), at(i, j + 1), at(i + 1, j)});
                if (i != stacks - 1)
                    faces.insert(faces.end(), {at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
            }
    }
    int faceCount() const { return static_cast<int>(faces.size() / 3); }
};

struct Scene {
    int32_t width, height;
    std::vector<int32_t> pixels;
    std::vector<int16_t> depth;
    std::vector<int32_t> texels;
    std::vector<Mesh> meshes;
    std::vector<ScreenVertex> screen;
    TriangleRasterizer raster;

    Scene(int32_t w, int32_t h) : width(w), height(h), pixels(w * h, kClear), depth(w * h, 0) {
        // The 3D view's projection for this size, optical axis in the middle.
        raster.setTarget(pixels.data(), depth.data(), w, h);
        raster.setProjection(((std::min(w, h) >> 1) * 0x1C000) >> 15, w << 14, h * 0x4000);
        texels.resize(64 * 64);
        uint32_t seed = 12345;
        for (int32_t& t : texels) {
            seed = seed * 1103515245u + 12345u;
            t = static_cast<int32_t>((seed >> 8) & 0xFFFFFF);
        }
        raster.setTexture(texels.data(), 6, 0);
    }

    // One frame: clear, project every vertex, draw every face. Returns the faces submitted.
    int frame(bool reference) {
        std::fill(pixels.begin(), pixels.end(), kClear);
        int submitted = 0;
        for (const Mesh& m : meshes) {
            screen.resize(m.vertices.size());
            for (size_t i = 0; i < m.vertices.size(); ++i) {
                const Mesh::Vertex& v = m.vertices[i];
                ProjectedPoint p = raster.project(v.x, v.y, v.z);
                screen[i] = {v.x, v.y, v.z, v.s, v.t, p.sx, p.sy, p.invZ, v.shade};
            }
            for (size_t f = 0; f < m.faces.size(); f += 3) {
                const ScreenVertex &a = screen[m.faces[f]], &b = screen[m.faces[f + 1]],
                                   &c = screen[m.faces[f + 2]];
                if (reference)
                    raster.drawTriangleReference(a, b, c);
                else
                    raster.drawTriangle(a, b, c);
            }
            submitted += m.faceCount();
        }
        return submitted;
    }

    int covered() const {
        int n = 0;
        for (int32_t p : pixels) n += p != kClear;
        return n;
    }
};

void run(benchmark::State& state, Scene& scene, bool reference) {
    scene.frame(reference); // warm-up
    scene.raster.resetCounts();
    int64_t faces = 0, frames = 0;
    for (auto _ : state) {
        faces += scene.frame(reference);
        ++frames;
    }
    const int covered = scene.covered();
    state.counters["faces/s"] = benchmark::Counter(double(faces), benchmark::Counter::kIsRate);
    state.counters["pixels/s"] = benchmark::Counter(double(covered) * frames, benchmark::Counter::kIsRate);
    state.counters["faces"] = double(faces) / frames;
    state.counters["fills"] = double(scene.raster.fillCount()) / frames;
    state.counters["covered"] = covered;
}

// One 300-face sphere covering about a quarter of a 240 x 320 frame.
void OneMesh(benchmark::State& state) {
    Scene scene(int32_t(state.range(0)), int32_t(state.range(1)));
    scene.meshes.emplace_back(15, 11, 2.0, 0.0, 0.0, 11.0);
    run(state, scene, false);
}

// Four overlapping 420-face spheres at different depths.
void addFourMeshes(Scene& scene) {
    scene.meshes.emplace_back(21, 11, 1.6, -1.2, 0.8, 12.0);
    scene.meshes.emplace_back(21, 11, 1.4, 1.3, 0.9, 10.5);
    scene.meshes.emplace_back(21, 11, 1.5, -0.9, -1.4, 11.0);
    scene.meshes.emplace_back(21, 11, 1.7, 1.0, -1.1, 13.5);
}

void FourMeshes(benchmark::State& state) {
    Scene scene(int32_t(state.range(0)), int32_t(state.range(1)));
    addFourMeshes(scene);
    run(state, scene, false);
}

// The plain path on the same scene, for comparison.
void FourMeshesReference(benchmark::State& state) {
    Scene scene(int32_t(state.range(0)), int32_t(state.range(1)));
    addFourMeshes(scene);
    run(state, scene, true);
}

BENCHMARK(OneMesh)->Args({240, 320})->Unit(benchmark::kMillisecond);
BENCHMARK(FourMeshes)->Args({240, 320})->Args({480, 640})->Args({960, 1280})->Unit(benchmark::kMillisecond);
BENCHMARK(FourMeshesReference)->Args({240, 320})->Args({960, 1280})->Unit(benchmark::kMillisecond);

} // namespace
