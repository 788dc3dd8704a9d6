/*
 * Checks that the setup dialog's bindings cover the machine record. LeafCollector walks
 * MachineConfig through record::visitFields down to each primitive field, keyed by address. Every
 * such field must be set by the controls of exactly one binding field or match one unboundFields
 * pattern. Another test ties each page-list row to its page frame. SetupRoundTrip prepares a
 * record for each binding, operates the control, confirms with OK and compares the stored record
 * with what the control should have set; the last test shows that a value outside its range never
 * reaches the file.
 */
#include "setup/setup_bindings.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "config/config_record_fields.h"
#include "core/number_format.h"
#include "tests/setup/setup_fixture.h"

namespace vantor {
namespace {

// Every primitive field of the record (a number, a flag, a text, a reserved area) by its
// address, named by its path: "spindle.rpm", "workOffsets[3].position[1]".
class LeafCollector {
  public:
    // Keyed by address, so a binding's targets, resolved by addressOf against the same record, can
    // be looked up directly.
    std::map<const void*, std::string> leaves;

    template <typename T>
    void field(const char* name, T& value) {
        // record::visitFields calls this for each member, and the member's path is prefix_
        // followed by its name.
        walk(prefix_ + name, value);
    }
    void enter() {}
    void leave() {}

  private:
    template <typename T>
    void walk(const std::string& path, T& value) {
        using U = std::remove_const_t<T>;
        if constexpr (record::IsStdArray<U>::value) {
            if constexpr (std::is_same_v<typename U::value_type, std::uint8_t>) {
                // A byte array is kept as one leaf rather than one per byte, so a reserved area
                // needs a single unboundFields pattern.
                leaves[&value] = path;  // a reserved area
            } else {
                for (std::size_t i = 0; i < value.size(); ++i)
                    walk(path + "[" + std::to_string(i) + "]", value[i]);
            }
        } else if constexpr (std::is_arithmetic_v<U> || record::IsFixedText<U>::value) {
            leaves[&value] = path;
        } else {
            // The prefix is saved and restored around the nested visit; without that, the fields
            // after a struct would be named as if they were inside it.
            const std::string outer = prefix_;
            prefix_ = path + ".";
            record::visitFields(*this, value);
            prefix_ = outer;
        }
    }

    std::string prefix_;
};

const void* addressOf(const FieldRef& ref, MachineConfig& c) {
    // Each FieldRef alternative is an accessor returning a reference into the record. Taking the
    // address against the same record c yields the address that the collector stored.
    return std::visit([&c](const auto& access) -> const void* { return &access(c); }, ref);
}

// Fields no page of the dialog edits, and who does.
const std::vector<std::pair<std::regex, std::string>>& unboundFields() {
    // Static, so each pattern is compiled once. std::regex_match needs the whole path to match,
    // and index alternatives such as ([1-9]|[1-9][0-9]|100) accept exactly 1 to 100.
    static const std::vector<std::pair<std::regex, std::string>> fields{
        {std::regex(R"(tools\[([1-9]|[1-9][0-9]|100)\]\..*)"), "the tool grid (toolchanger)"},
        {std::regex(R"(toolXYOffsets\[([1-9]|[1-9][0-9]|100)\]\..*)"), "the tool grid"},
        {std::regex(R"(tools\[0\]\.(name|standPosition.*|lengthOffset|carouselSlot))"),
         "tool 0 means no tool"},
        {std::regex(R"(toolXYOffsets\[0\]\..*)"), "tool 0 means no tool"},
        {std::regex(R"(workOffsets\[(0|1[1-9]|[2-9][0-9]|100)\]\..*)"), "not a page's offset"},
        {std::regex(R"(workOffsets\[([1-9]|10)\]\.position\[[4-6]\])"), "unused entries"},
        {std::regex(R"((axisScale|homeBackoff|homeOnIndex|rotaryAxis)\[[4-7]\])"),
         "unused axes (OK clears the scales)"},
        {std::regex(R"(servoGains\[[4-7]\]\..*)"), "unused axes"},
        {std::regex(R"((approachClearance|exitDistance)\[3\])"), "unused entry"},
        {std::regex(R"(softLimit\[([4-9]|10)\])"), "unused entries"},
        {std::regex(R"(reserved.*)"), "carried byte for byte"},
        {std::regex("lastProgramFolder"), "the file dialog"},
        {std::regex("jogPreset(High|Low)"), "the main window's F5 and F6 hints"},
        {std::regex("touchTestPassed"), "the probe and touchpad tests"},
        {std::regex("setupPassword"), "the two password boxes' own rule"},
    };
    return fields;
}

TEST(SetupBindings, EveryFieldHasAControlOrAnOwnerElsewhere) {
    MachineConfig c;
    LeafCollector collector;
    record::visitFields(collector, c);
    // More than a thousand leaves shows that the walk really went through the record, so the
    // checks below cannot pass on an empty map.
    ASSERT_GT(collector.leaves.size(), 1000u);

    std::map<const void*, std::string> boundBy;
    const SetupWindowModel model;
    for (const FieldBinding& b : configBindings()) {
        EXPECT_TRUE(model.has(b.control)) << b.control;
        // A field may be reached by several controls only when their bindings name the same field,
        // as the options of one group do. emplace keeps the first control for the later
        // comparisons.
        for (const FieldRef& ref : b.targets) {
            const void* address = addressOf(ref, c);
            ASSERT_TRUE(collector.leaves.count(address)) << b.control << " reaches no field";
            // Only the controls of one group (options of one field) share a field.
            if (boundBy.count(address) && bindingOf(boundBy[address])->field != b.field)
                ADD_FAILURE() << b.control << " and " << boundBy[address] << " both set "
                              << collector.leaves[address];
            boundBy.emplace(address, b.control);
        }
    }
    for (const auto& leaf : collector.leaves) {
        const std::string& path = leaf.second;
        const bool bound = boundBy.count(leaf.first) != 0;
        const bool ownedElsewhere =
            std::any_of(unboundFields().begin(), unboundFields().end(),
                        [&path](const auto& f) { return std::regex_match(path, f.first); });
        // EXPECT_NE on two flags demands exactly one of them: a bound field must not also be
        // listed as owned elsewhere, and an unbound one must be listed.
        EXPECT_NE(bound, ownedElsewhere)
            << path << (bound ? " is bound although listed as owned elsewhere" : " has no control");
    }
}

TEST(SetupBindings, EveryPageIsReachableWithItsCaption) {
    SetupWindowModel model;
    const ControlState& list = model[setupctl::kPageList];
    // The list has one item per row, carrying the row's caption. Rows with a negative index open
    // no page, so only the rows with an index need a page frame with a matching caption.
    ASSERT_EQ(list.items.size(), kSetupPageRows.size());
    std::set<int> pages;
    for (std::size_t row = 0; row < kSetupPageRows.size(); ++row) {
        const SetupPage& page = kSetupPageRows[row];
        EXPECT_EQ(list.items[row].text, page.listCaption);
        EXPECT_FALSE(page.listCaption.empty());
        if (page.index < 0) continue;
        EXPECT_FALSE(page.caption.empty());
        EXPECT_EQ(model[pageFrame(page.index)].caption, page.caption);
        pages.insert(page.index);
    }
    // Every page but the two empty ones and the probe tests' (which come with scanning).
    EXPECT_EQ(pages, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
}

// ---- every control set, OK, the file read back

class SetupRoundTrip : public test::SetupFixture {
  protected:
    // The record before the dialog: a "KR Series" machine whose fields differ from what the
    // test types, so that each check can fail.
    static void prepare(MachineConfig& c, const FieldBinding& b) {
        // Ports a serial device switched on by its box can use.
        c.toolchangerComPort = 1;
        c.ioControllerComPort = 2;
        // Each option target is set to 1 when the option's value is 0, and to 0 otherwise, so
        // clicking the option changes the stored value. Text targets are left alone.
        switch (b.conversion) {
            case Conversion::Option:
            case Conversion::ExclusiveCheck:
                for (const FieldRef& ref : b.targets)
                    std::visit(
                        [&c, &b](const auto& access) {
                            using T = std::remove_reference_t<decltype(access(c))>;
                            if constexpr (!std::is_same_v<T, FixedText<20>>)
                                access(c) = static_cast<T>(b.value == 0 ? 1 : 0);
                        },
                        ref);
                break;
            case Conversion::Sign:
                // For example, a sign binding with value 1 starts at -0.1, which differs from the
                // 1 that the click should store.
                std::get<FieldAccess<float>>(b.targets.front())(c) =
                    static_cast<float>(-0.1 * b.value);
                break;
            case Conversion::RotaryHome:
                // Axis 3 is made rotary so that at least one target of a rotary-home binding is
                // checked; linear axes are skipped in the read-back.
                c.rotaryAxis[3] = true;
                break;
            default:
                break;
        }
    }

    // What the operator does to the control, and the number every target should then hold
    // (texts are checked on their own).
    double operate(const FieldBinding& b, const MachineConfig& before, double sample) {
        ControlState& box = control(b.control);
        auto number = [&](const FieldRef& ref) {
            // Reads from a copy because each accessor needs a mutable record and before is const.
            MachineConfig copy = before;
            return std::visit(
                [&copy](const auto& access) -> double {
                    using T = std::remove_reference_t<decltype(access(copy))>;
                    if constexpr (std::is_same_v<T, FixedText<20>>) {
                        return 0;
                    } else {
                        return static_cast<double>(access(copy));
                    }
                },
                ref);
        };
        // The returned number is what every numeric target should hold after OK.
        switch (b.conversion) {
            case Conversion::Number:
            case Conversion::SpindleRpm:
            case Conversion::LinearHome:
            case Conversion::RotaryHome:
                dialog->type(b.control, formatShortest(sample));
                return sample;
            case Conversion::Timeout:
                dialog->type(b.control, "37");
                return 37;
            case Conversion::Check:
            case Conversion::InverseCheck:
                dialog->click(b.control);
                // A check box flips: a field holding anything nonzero should end at 0, and a zero
                // field should end at 1.
                return number(b.targets.front()) != 0 ? 0 : 1;
            case Conversion::Option:
            case Conversion::Sign:
            case Conversion::ExclusiveCheck:
                // The prepared record leaves the box unchecked, so the click is what sets the
                // value.
                EXPECT_FALSE(box.checked) << b.control;
                dialog->click(b.control);
                return b.value;
            case Conversion::Hexadecimal:
                dialog->type(b.control, "2a8");
                // "2a8" is read as hexadecimal: 0x2A8 is 680.
                return 0x2A8;
            case Conversion::Orientation:
                // "+1" is stored as 0 and "-1" as 1, so typing the sign opposite to the field's
                // current state changes it.
                dialog->type(b.control, number(b.targets.front()) != 0 ? "+1" : "-1");
                return number(b.targets.front()) != 0 ? 0 : 1;
            case Conversion::Text:
                dialog->type(b.control, "T" + formatShortest(sample));
                // Texts are checked as "T" followed by the sample, so no number is returned.
                return 0;
        }
        return 0;
    }
};

TEST_F(SetupRoundTrip, EachControlSetAndConfirmedComesBackFromTheFile) {
    writeConfig();
    make();
    int row = 0;
    for (const FieldBinding& b : configBindings()) {
        // The unit options switch the records at once; their own test covers them.
        if (b.control == setupctl::kUnitsInches || b.control == setupctl::kUnitsMillimeters)
            continue;
        // Each binding gets a freshly written and loaded record prepared for it, so one binding's
        // changes do not carry into the next.
        SCOPED_TRACE(b.control + " -> " + b.field);
        writeConfig([&b](MachineConfig& c) { prepare(c, b); });
        program->configStore.loadConfig();
        const MachineConfig before = program->config();
        open();
        // Fits every box, COM ports included; a field of a few modes gets one of them.
        const double sample = b.field == "remoteBoxMode" ? 3 : 10 + (row % 80);
        // The sample runs from 10 to 89 as row grows. remoteBoxMode takes 3 because its range is 0
        // to 4.
        ++row;
        const double expected = operate(b, before, sample);
        // A field that waits for the restart is only taken when the operator agrees to end.
        if (b.restartOnly && !dialog->mustRestart())
            dialog->type(setupctl::kScale[1], control(setupctl::kScale[1]).caption);
        // OK must close the dialog before the record is read back as stored.
        dialog->click(setupctl::kOkButton);
        ASSERT_TRUE(dialog->closed());

        MachineConfig stored = storedRecord();
        for (std::size_t i = 0; i < b.targets.size(); ++i) {
            const FieldRef& ref = b.targets[i];
            // Home bindings have one target per axis, and the stored rotary flag decides which of
            // the two home conversions checks axis i.
            if (b.conversion == Conversion::LinearHome && stored.rotaryAxis[i]) continue;
            if (b.conversion == Conversion::RotaryHome && !stored.rotaryAxis[i]) continue;
            std::visit(
                [&](const auto& access) {
                    using T = std::remove_reference_t<decltype(access(stored))>;
                    if constexpr (std::is_same_v<T, FixedText<20>>) {
                        EXPECT_EQ(access(stored).text(), "T" + formatShortest(sample));
                    } else {
                        MachineConfig old = before;
                        // The old value must differ from the expected one, or the check below
                        // could pass without the dialog storing anything.
                        EXPECT_NE(static_cast<double>(access(old)), expected)
                            << "the sample leaves the field as it was";
                        EXPECT_EQ(static_cast<double>(access(stored)), expected);
                    }
                },
                ref);
        }
    }
}

// A record the next start would refuse is never saved: the operator is told which field, and the
// dialog stays open with the file as it was.
TEST_F(SetupRoundTrip, AValueNoMachineCanHaveIsNotStored) {
    writeConfig();
    make();
    program->configStore.loadConfig();
    // The file's text is taken before the dialog opens, so any write at all, even of equal values,
    // would show.
    const std::string fileBefore = test::readText(folder / "default.cfg");
    open();
    // 83 is outside remoteBoxMode's range of 0 to 4. OK therefore leaves the dialog open, names
    // the field and its allowed values, and leaves both the file and the loaded record unchanged.
    // A valid 2 is then stored.
    dialog->type("RemoteBoxMode", "83");
    dialog->click(setupctl::kOkButton);
    EXPECT_FALSE(dialog->closed());
    ASSERT_FALSE(systemMessages().empty());
    EXPECT_EQ(systemMessages().back(), std::string(SetupDialog::kImplausibleSetting) +
                                           "remoteBoxMode = 83 (must be 0, 1, 2, 3 or 4)");
    EXPECT_EQ(test::readText(folder / "default.cfg"), fileBefore);
    EXPECT_NE(program->config().remoteBoxMode, 83);
    dialog->type("RemoteBoxMode", "2");
    dialog->click(setupctl::kOkButton);
    EXPECT_TRUE(dialog->closed());
    EXPECT_EQ(storedRecord().remoteBoxMode, 2);
}

}  // namespace
}  // namespace vantor
