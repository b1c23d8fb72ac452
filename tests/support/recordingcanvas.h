// A Canvas that records every call, for tests of what the drawing code paints.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "geometry/canvas.h"

namespace quav::testing {

struct CanvasCall {
    enum Kind { Pen, SolidBrush, ClearBrush, MoveTo, LineTo, Rectangle, Arc, Pie } kind;
    std::array<int, 8> v{};  // the call's integers in order (pen: width)
    CanvasColor colour{};    // pen and solid brush
    // The pen and brush in force when a drawing call was made.
    CanvasColor pen{};
    int penWidth = 1;
    bool brushSolid = false;
    CanvasColor brush{};
};

class RecordingCanvas : public Canvas {
public:
    void setPen(CanvasColor colour, int width) override
    {
        pen_ = colour;
        penWidth_ = width;
        add(CanvasCall::Pen, {width}).colour = colour;
    }
    void setSolidBrush(CanvasColor colour) override
    {
        brushSolid_ = true;
        brush_ = colour;
        add(CanvasCall::SolidBrush, {}).colour = colour;
    }
    void setClearBrush() override
    {
        brushSolid_ = false;
        add(CanvasCall::ClearBrush, {});
    }
    void moveTo(int x, int y) override { add(CanvasCall::MoveTo, {x, y}); }
    void lineTo(int x, int y) override { add(CanvasCall::LineTo, {x, y}); }
    void rectangle(int x1, int y1, int x2, int y2) override { add(CanvasCall::Rectangle, {x1, y1, x2, y2}); }
    void arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override
    {
        add(CanvasCall::Arc, {x1, y1, x2, y2, x3, y3, x4, y4});
    }
    void pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override
    {
        add(CanvasCall::Pie, {x1, y1, x2, y2, x3, y3, x4, y4});
    }

    // The calls of one kind, in order.
    std::vector<CanvasCall> of(CanvasCall::Kind kind) const
    {
        std::vector<CanvasCall> out;
        for (const CanvasCall& c : calls)
            if (c.kind == kind) out.push_back(c);
        return out;
    }
    std::size_t count(CanvasCall::Kind kind) const { return of(kind).size(); }

    std::vector<CanvasCall> calls;

private:
    CanvasCall& add(CanvasCall::Kind kind, std::initializer_list<int> values)
    {
        CanvasCall c{kind};
        std::size_t i = 0;
        for (const int v : values) c.v[i++] = v;
        c.pen = pen_;
        c.penWidth = penWidth_;
        c.brushSolid = brushSolid_;
        c.brush = brush_;
        calls.push_back(c);
        return calls.back();
    }

    CanvasColor pen_{};
    int penWidth_ = 1;
    bool brushSolid_ = false;
    CanvasColor brush_{};
};

}  // namespace quav::testing
