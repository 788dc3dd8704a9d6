#include "scan/work_files.h"

#include <cstdint>
#include <span>
#include <string>

#include "platform/atomic_file.h"

namespace vantor {

namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Outcome outcomeOf(const std::string& error) {
    return error.empty() ? Outcome::success() : Outcome::failure(error);
}

}  // namespace

Outcome ScanWorkFiles::begin(bool surface) {
    surface_ = surface;
    Outcome result = Outcome::success();
    auto create = [&](WorkFile file, const std::string& text) {
        const std::string error = replaceFileContents(path(file), bytesOf(text));
        if (!error.empty() && result.succeeded()) result = Outcome::failure(error);
    };
    create(WorkFile::Txt, "");
    create(WorkFile::Nc, "");
    create(WorkFile::Dxf, std::string(kDxfHeader) + std::string(kDxfTrailer));
    if (surface) create(WorkFile::Stl, std::string(kStlHeader) + std::string(kStlTrailer));
    return result;
}

Outcome ScanWorkFiles::append(const PointRecords& records) {
    Outcome result = Outcome::success();
    auto note = [&result](const std::string& error) {
        if (!error.empty() && result.succeeded()) result = outcomeOf(error);
    };
    if (!records.txt.empty()) note(appendWholeOrNothing(path(WorkFile::Txt), bytesOf(records.txt)));
    if (!records.nc.empty()) note(appendWholeOrNothing(path(WorkFile::Nc), bytesOf(records.nc)));
    if (!records.dxf.empty())
        note(writeBeforeTail(path(WorkFile::Dxf), kDxfTrailer.size(), bytesOf(records.dxf)));
    if (surface_ && !records.stl.empty())
        note(writeBeforeTail(path(WorkFile::Stl), kStlTrailer.size(), bytesOf(records.stl)));
    return result;
}

}  // namespace vantor
