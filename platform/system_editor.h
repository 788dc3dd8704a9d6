#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/outcome.h"

namespace vantor {

// Opens a text file in the operator's text editor, the way the op-file listing is shown. The
// editor runs on its own: the call returns as soon as it has started and never waits for it.
class SystemEditor {
  public:
    virtual ~SystemEditor() = default;

    // Starts the editor on `file`; fails when it could not be started.
    [[nodiscard]] virtual Outcome openFile(const std::filesystem::path& file) = 0;
};

// The desktop's editor: $VISUAL, else $EDITOR, else "xdg-open". The variable's text is split at
// blanks into a program and its arguments ("code --wait") and the file's absolute path is added
// as one more argument. The program is started directly from an argument vector, never through
// a shell, so no character of a file name or of the variable is interpreted.
class DesktopSystemEditor final : public SystemEditor {
  public:
    // Where environment variables are looked up; the process environment unless a test says.
    using Environment = std::function<std::optional<std::string>(const std::string& name)>;

    DesktopSystemEditor();
    explicit DesktopSystemEditor(Environment environment);

    Outcome openFile(const std::filesystem::path& file) override;

  private:
    Environment environment_;
};

// The argument vector DesktopSystemEditor starts for `file`, given the two variables.
std::vector<std::string> editorCommand(const std::optional<std::string>& visual,
                                       const std::optional<std::string>& editor,
                                       const std::filesystem::path& file);

// The full path of `program`: as given when it holds a '/', else the first executable file of
// that name in the folders of PATH; nothing when there is none.
std::optional<std::string> findProgram(const std::string& program);

// Starts `argv` (argv[0] found on PATH unless it holds a '/') as a process of its own that
// nobody waits for; fails when the program could not be started.
[[nodiscard]] Outcome startDetached(const std::vector<std::string>& argv);

}  // namespace vantor
