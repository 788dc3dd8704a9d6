// Any bytes as a part's STL file: either triangles or a file error, and the triangles it gives
// make a mesh the probe can be tested against.
#include <cstdint>
#include <span>

#include "sim/file_error.h"
#include "sim/stl_reader.h"
#include "sim/triangle_mesh.h"

using namespace vantor::sim;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const TriangleMesh mesh(parseStl(std::span(data, size), "fuzz.stl"));
        (void)mesh.within(Vec3{0, 0, 0}, 1.0);
        (void)mesh.distanceTo(Vec3{1, 2, 3});
    } catch (const SimFileError&) {
    }
    return 0;
}
