/*
 * Creates and extends the work files through the atomic file helpers. begin rewrites each file,
 * and append adds each non-empty record, the DXF and STL ones in front of their trailers. Both try
 * every file and keep only the first failure.
 */
#include "scan/work_files.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "platform/atomic_file.h"

namespace vantor {

namespace {

// Views the text's bytes without copying; the span is only valid while the text lives, here one
// write call.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

Outcome ScanWorkFiles::begin(bool surface) {
    surface_ = surface;
    Outcome result = Outcome::success();
    auto create = [&](WorkFile file, const std::string& text) {
        Outcome written = replaceFileContents(path(file), bytesOf(text));
        if (written.failed() && result.succeeded()) result = std::move(written);
    };
    create(WorkFile::Txt, "");
    create(WorkFile::Nc, "");
    create(WorkFile::Dxf, std::string(kDxfHeader) + std::string(kDxfTrailer));
    if (surface) create(WorkFile::Stl, std::string(kStlHeader) + std::string(kStlTrailer));
    return result;
}

Outcome ScanWorkFiles::append(const PointRecords& records) {
    Outcome result = Outcome::success();
    // Every file gets its record; the first failure is the one told.
    auto note = [&result](Outcome written) {
        if (written.failed() && result.succeeded()) result = std::move(written);
    };
    if (!records.txt.empty()) note(appendWholeOrNothing(path(WorkFile::Txt), bytesOf(records.txt)));
    if (!records.nc.empty()) note(appendWholeOrNothing(path(WorkFile::Nc), bytesOf(records.nc)));
    if (!records.dxf.empty())
        note(writeBeforeTail(path(WorkFile::Dxf), kDxfTrailer.size(), bytesOf(records.dxf)));
    // surface_ comes from the last begin, so during a trace STL records are dropped and the
    // earlier scan's STL file stays as it is.
    if (surface_ && !records.stl.empty())
        note(writeBeforeTail(path(WorkFile::Stl), kStlTrailer.size(), bytesOf(records.stl)));
    return result;
}

}  // namespace vantor
