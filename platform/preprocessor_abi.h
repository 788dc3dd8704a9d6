#pragma once

/* The G-code preprocessor library's C interface. The program loads "libvantorcm1.so" from its
 * program folder at run time and calls `p`; the library (preprocessor/) implements it. Both
 * sides include this header. All calls are synchronous on the caller's thread. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Progress while `p` works: phase 0 reading the settings, phases 1..4 checking the program,
 * phase 5 writing the files; amount 0..100 within each phase. The caller may process its
 * window events here. */
typedef void (*VantorPreprocessProgress)(int32_t phase, int32_t amount);

/* Preprocesses the part program `programPath` (".nc" or ".ncd") with the settings in
 * `programFolder`/ziridiv.cfg (the folder without a trailing separator). On success (0) the op
 * (.BRK), motion data (.CM) and event (.EV) files stand complete beside the program; on any
 * failure none of them exists. Exit codes: 0 success, 1 error in the G-code (the text names the
 * line), 2 ziridiv.cfg missing or malformed, 3 file error, 4 bad arguments, 5 internal error.
 * `callback` may be null. */
int16_t p(const char* programPath, VantorPreprocessProgress callback, const char* programFolder);

/* Copies the text of the calling thread's last failure of `p` (empty after a success) into
 * `buffer`, at most `size` bytes including the terminating zero, and returns the full length of
 * the text. */
int32_t vantorcm1_last_error(char* buffer, int32_t size);

#ifdef __cplusplus
}  // extern "C"

namespace vantor {

inline constexpr const char* kPreprocessorLibraryFileName = "libvantorcm1.so";
inline constexpr const char* kPreprocessorEntryPoint = "p";
inline constexpr const char* kPreprocessorLastErrorSymbol = "vantorcm1_last_error";

}  // namespace vantor
#endif
