#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantor {

// Geometry in twips (1/1440 inch; 15 twips make a pixel at 96 dots per inch), relative to the
// control's container.
struct Rect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

inline constexpr double kTwipsPerPixel = 15.0;

enum class ControlKind {
    Panel,  // a container with its own background
    Label,
    Button,
    OptionButton,     // one of a group of radio buttons (the group is the container)
    GraphicalOption,  // an option button drawn as a push button (the jog cross)
    ScrollBar,        // horizontal
    PictureBox,       // a drawing surface (scan view, progress strip)
    Image,
    Shape,     // a filled rectangle (the progress bar)
    TextBox,   // one line of text; the caption is its text
    CheckBox,  // a box ticked or not (ControlState::checked)
    ListBox,   // rows of text, one selected
    Frame,     // a container drawn as a group box with its caption on the border
};

// One row of a list box; a row that is not enabled cannot be chosen.
struct ListItem {
    std::string text;
    bool enabled = true;
    friend bool operator==(const ListItem&, const ListItem&) = default;
};

enum class TextAlign { Left, Centre, Right };

// RGB colours as 0xRRGGBB.
inline constexpr std::uint32_t kButtonFace = 0xD4D0C8;
inline constexpr std::uint32_t kYellow = 0xFFFF00;
inline constexpr std::uint32_t kRed = 0xFF0000;
inline constexpr std::uint32_t kWhite = 0xFFFFFF;
inline constexpr std::uint32_t kBlack = 0x000000;

// Everything the logic says about one control of a window. The Qt window renders it; tests read
// it. Names are the window's own control names ("Command3", "Label5_3" for Label5(3)).
struct ControlState {
    std::string name;
    ControlKind kind = ControlKind::Label;
    std::string parent;  // container's name, empty for the window itself
    Rect design;         // as designed, recorded when the window loads
    Rect current;        // after the proportional layout
    double designFontSize = 8.25;
    double fontSize = 8.25;
    bool bold = false;
    std::string caption;
    std::string tag;
    std::string toolTip;
    bool enabled = true;
    bool visible = true;
    std::uint32_t background = kButtonFace;
    std::uint32_t foreground = kBlack;
    TextAlign align = TextAlign::Left;
    // Scroll bars: value, range and steps. The minimum may exceed the maximum (a bar that runs
    // backwards).
    int value = 0;
    int min = 0;
    int max = 100;
    int smallChange = 1;
    int largeChange = 1;
    bool checked = false;  // option buttons and check boxes
    // Text boxes: at most maxLength characters typed (0: no limit); a secret box shows its text
    // masked; a read-only box only shows.
    int maxLength = 0;
    bool secret = false;
    bool readOnly = false;
    // List boxes: the rows, the chosen row (-1: none) and a revision the logic bumps whenever it
    // changes the rows, so the window rebuilds a long list only when it changed.
    std::vector<ListItem> items;
    int selected = -1;
    int itemsRevision = 0;
    bool fixedPitch = false;  // drawn in a fixed-pitch font (columns line up)
    bool wordWrap = false;    // labels: long text breaks into lines at word boundaries
};

// A window's controls and its design-time scale, for the proportional layout.
class WindowModel {
  public:
    WindowModel(double designScaleWidth, double designScaleHeight)
        : designScaleWidth_(designScaleWidth), designScaleHeight_(designScaleHeight) {}

    ControlState& add(ControlState control);
    // The control of that name; an unknown name is a programming error and throws.
    ControlState& operator[](std::string_view name);
    const ControlState& operator[](std::string_view name) const;
    bool has(std::string_view name) const;

    std::vector<ControlState>& controls() { return controls_; }
    const std::vector<ControlState>& controls() const { return controls_; }

    double designScaleWidth() const { return designScaleWidth_; }
    double designScaleHeight() const { return designScaleHeight_; }
    double scaleWidth() const { return scaleWidth_; }
    double scaleHeight() const { return scaleHeight_; }

    // Records every control's present geometry and font as its design values.
    void recordDesignGeometry();

    // Scales every control from its design geometry to a window whose inside now measures
    // scaleWidth x scaleHeight twips: left and width by the horizontal ratio, top and height by
    // the vertical ratio, fonts by the horizontal ratio when the window is taller than 3:4 and
    // by the vertical ratio otherwise (whole points, rounded down).
    void applyProportionalLayout(double scaleWidth, double scaleHeight);

  private:
    std::vector<ControlState> controls_;
    double designScaleWidth_;
    double designScaleHeight_;
    double scaleWidth_ = designScaleWidth_;
    double scaleHeight_ = designScaleHeight_;
};

}  // namespace vantor
