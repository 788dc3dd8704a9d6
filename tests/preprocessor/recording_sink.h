/*
 * Test sink that turns each call the interpreter makes into one text line in calls, in call order,
 * so a test can compare a whole run as a vector of strings. Feed lines and arcs also keep their
 * full FeedStyle, and arcs their ArcPath, for checks the text leaves out. The F value printed is
 * style.speed times 60, so a speed of 0.5 shows as F30.
 */
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "preprocessor/motion_sink.h"

namespace vantor::test {

// Records what the interpreter hands on as short readable lines, numbers rounded to 6 decimals.
class RecordingSink final : public MotionSink {
  public:
    std::vector<std::string> calls;
    std::vector<ArcPath> arcs;
    std::vector<FeedStyle> styles;

    // The start point and line number are dropped; only the target and the named mask are
    // recorded.
    void rapid(const AxisVector&, const AxisVector& to, std::uint8_t named, long) override {
        calls.push_back("rapid " + point(to) + " which=" + std::to_string(named));
    }
    void machineMove(std::uint8_t named, const AxisVector& to, long line) override {
        calls.push_back("machine " + point(to) + " which=" + std::to_string(named) + " line " +
                        std::to_string(line));
    }
    void feedLine(const AxisVector&, const AxisVector& to, const FeedStyle& style, long) override {
        calls.push_back("line " + point(to) + " F" + number(style.speed * 60));
        // Both feed calls push here, so styles[i] belongs to the i-th feed call, not to calls[i].
        styles.push_back(style);
    }
    void feedArc(const ArcPath& arc, const FeedStyle& style, long) override {
        calls.push_back("arc " + point(arc.end) + " F" + number(style.speed * 60));
        arcs.push_back(arc);
        styles.push_back(style);
    }
    void spindle(bool on, long) override { calls.push_back(on ? "spindle on" : "spindle off"); }
    void spindleSpeed(double rpm, long) override { calls.push_back("S" + number(rpm)); }
    void coolant(bool on, long) override { calls.push_back(on ? "coolant on" : "coolant off"); }
    void toolChange(int tool, long) override { calls.push_back("tool " + std::to_string(tool)); }
    void pause(long) override { calls.push_back("pause"); }
    void dwell(double seconds, long) override { calls.push_back("dwell " + number(seconds)); }
    void synchronizedOutput(int output, bool on, long line) override {
        calls.push_back(std::string(on ? "sync on " : "sync off ") + std::to_string(output) +
                        " line " + std::to_string(line));
    }
    void endOfProgram(long line) override { calls.push_back("end line " + std::to_string(line)); }

    // Prints fixed with six places, then trims: 1.500000 becomes "1.5", 2.000000 becomes "2". A
    // tiny negative that prints as -0.000000 becomes "0", so it matches a zero.
    static std::string number(double value) {
        std::ostringstream out;
        out.precision(6);
        out << std::fixed << value;
        std::string text = out.str();
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.') text.pop_back();
        if (text == "-0") text = "0";
        return text;
    }
    // All four axes, A included, in X,Y,Z,A order.
    static std::string point(const AxisVector& p) {
        return number(p[0]) + "," + number(p[1]) + "," + number(p[2]) + "," + number(p[3]);
    }
};

}  // namespace vantor::test
