/*
 * Loads the height grid of the scan a levelled program names, from the file beside the program,
 * and turns that grid into a mesh of lines for drawing. Read failures are caught here and leave
 * the surface empty with a note. A scan that has changed since levelling is still loaded, with a
 * note saying so.
 */
#include "preview/scanned_surface.h"

#include "preprocessor/height_map.h"
#include "preprocessor/preprocess_errors.h"
#include "program_files/levelled_header.h"

namespace vantor::preview {

ScannedSurface loadScannedSurface(const std::filesystem::path& program) {
    ScannedSurface surface;
    const std::optional<ScanIdentity> levelled = levelledWith(program);
    if (!levelled) return surface;
    surface.scanName = levelled->name;
    const std::filesystem::path scan = program.parent_path() / levelled->name;
    std::error_code error;
    // The error_code overload means a missing or unreadable path reports false instead of
    // throwing.
    if (!std::filesystem::is_regular_file(scan, error)) {
        surface.note = "the scan " + levelled->name + " is not beside the program";
        return surface;
    }
    try {
        ScanIdentity now;
        // now receives the identity of the file as it is read, and it is compared with the
        // header's identity after the grid is copied.
        const HeightMap map = readHeightMap(scan, now);
        surface.columns = map.columns().size();
        surface.rows = map.rows().size();
        // Nodes are stored row by row, so node(c, r) finds index r * columns + c.
        surface.nodes.reserve(surface.columns * surface.rows);
        for (std::size_t r = 0; r < surface.rows; ++r)
            for (std::size_t c = 0; c < surface.columns; ++c) {
                const Point3 p{static_cast<float>(map.columns()[c]),
                               static_cast<float>(map.rows()[r]),
                               static_cast<float>(map.heightAtNode(c, r))};
                surface.nodes.push_back(p);
                surface.extents.add(p);
            }
        if (!(now == *levelled))
            surface.note = "the scan " + levelled->name +
                           " has changed since the program was levelled with it";
    } catch (const HeightMapError& e) {
        surface.note = levelled->name + ": " + e.what();
    } catch (const FileError& e) {
        surface.note = e.what();
    }
    return surface;
}

std::vector<MeshLine> surfaceMesh(const ScannedSurface& s) {
    std::vector<MeshLine> lines;
    if (s.empty()) return lines;
    // A grid of R rows and C columns has R(C-1) row segments and C(R-1) column segments. With 4
    // columns and 3 rows, that gives 3*3 + 4*2 = 17.
    lines.reserve(s.rows * (s.columns - 1) + s.columns * (s.rows - 1));
    for (std::size_t r = 0; r < s.rows; ++r)
        for (std::size_t c = 1; c < s.columns; ++c)
            lines.push_back({s.node(c - 1, r), s.node(c, r)});
    for (std::size_t c = 0; c < s.columns; ++c)
        for (std::size_t r = 1; r < s.rows; ++r)
            lines.push_back({s.node(c, r - 1), s.node(c, r)});
    return lines;
}

}  // namespace vantor::preview
