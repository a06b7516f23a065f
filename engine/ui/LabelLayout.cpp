// The label's layout: lines by wrap style, their places, the font's glyph quads, the text
// scale and the sprite's size. Every measurement comes from the font.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/lua/NumberFormat.h"
#include "engine/render/Quad.h"
#include "engine/ui/Label.h"

namespace QV {
namespace {

constexpr uint32_t kEllipsis = 0x2026;

// The pad offset's direction per named anchor kind, in units of the font's largest padding:
// the drawing moves towards the anchor so that the text, not its padded box, meets it.
constexpr float kPadFactorX[AnchorValue::kNamedKinds] = {-1, 0, 1, -1, 0, 1, -1, 0, 1};
constexpr float kPadFactorY[AnchorValue::kNamedKinds] = {-1, -1, -1, 0, 0, 0, 1, 1, 1};

// The code point of every character of s, in character order (as utf8string counts them).
std::vector<uint32_t> codePointsOf(const utf8string& s) {
    std::vector<uint32_t> out;
    out.reserve(static_cast<size_t>(s.byteLength()));
    const std::string& bytes = s.str();
    for (size_t i = 0; i < bytes.size(); ++i) {
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) out.push_back(s.decodeAt(static_cast<int>(i)));
    }
    return out;
}

bool isDigit(uint32_t c) { return c >= '0' && c <= '9'; }

// What the text's leading trim removes before a continued line.
bool isLeadingBlank(uint32_t c) { return c == 0x20 || c == 0x09 || c == 0x2002 || c == 0xA0; }

}  // namespace

float Label::widthOf(const utf8string& s, int32_t count) const {
    return font ? font->measure(s, charSpacing, Font::kPaddedRight, 0, count) : 0.0f;
}

float Label::unscaledLimit() const { return getMaxWidth() / getTextScale(); }

QVVector<utf8string> Label::paragraphs() const { return text.split(utf8string("\n"), true); }

void Label::updateLayout() {
    lineCount = 0;
    if (!font) {
        layerGlyphs.clear();
    }
    if (!font || text.empty()) {
        setImage({});
        textRect = {0.0f, 0.0f, 0.0f, 0.0f};
        markTransformDirty();
    }
    if (!font) return;

    QVVector<LabelLine> lines;
    switch (wrapStyle) {
        case kWrapAuto:
            for (const utf8string& part : paragraphs()) lines.push_back(LabelLine{part});
            break;
        case kWrapWord: buildWrappedLines(lines); break;
        case kWrapTruncate: buildTruncatedLines(lines); break;
        default: break;
    }
    positionLines(lines);

    // The font replaces every list; the quads of the last layout are reused.
    fontLines.clear();
    for (const LabelLine& line : lines) fontLines.push_back(TextLine{line.text, line.x, line.y});
    font->prepareQuads(layerGlyphs, fontLines, charSpacing);
    fontLines.clear();

    const float s = getTextScale();
    if (s != 1.0f) {
        textRect.width *= s;
        textRect.height *= s;
        for (QuadList& list : layerGlyphs) {
            for (const boost::shared_ptr<Quad>& quad : list) {
                if (quad) quad->scale({s, s});
            }
        }
    }

    if (wrapStyle != kWrapAuto && getMaxWidth() <= 0.0f) {
        setImage({});
        return;
    }
    float w = textRect.width;
    float h = textRect.height;
    if (wrapStyle != kWrapAuto && w > getMaxWidth()) w = getMaxWidth();
    if (!autoFitHeight && h > getMaxHeight()) h = getMaxHeight();
    setSize(std::ceil(w), std::ceil(h));
}

bool Label::widerThan(const utf8string& s, float limit) const {
    // A prefix's width never exceeds the whole's (the whole is a maximum over more letters), so
    // a prefix that is too wide settles it without laying out the rest of a long paragraph.
    const int32_t n = s.length();
    for (int32_t count = 32; count < n; count *= 2) {
        if (widthOf(s, count) > limit) return true;
    }
    return widthOf(s) > limit;
}

void Label::buildWrappedLines(QVVector<LabelLine>& lines) const {
    const float limit = unscaledLimit();
    for (const utf8string& paragraph : paragraphs()) {
        if (paragraph.empty() || !widerThan(paragraph, limit)) {
            lines.push_back(LabelLine{paragraph});
            continue;
        }
        const std::vector<uint32_t> all = codePointsOf(paragraph);
        const int32_t total = static_cast<int32_t>(all.size());
        int32_t start = 0;  // where rest begins in the paragraph
        utf8string rest = paragraph;
        for (;;) {
            const int32_t n = total - start;
            auto charAt = [&](int32_t i) { return all[static_cast<size_t>(start + i)]; };
            int32_t take = 1;
            bool seen = false;
            bool overflowed = false;
            for (int32_t i = 1; i < n; ++i) {
                if (widthOf(rest, i) > limit) {
                    if (!seen) {
                        int32_t j = i;
                        while (j > 1 && widthOf(rest, j) > limit) --j;
                        take = j;
                    }
                    overflowed = true;
                    break;
                }
                const uint32_t c = charAt(i);
                const bool hasNext = i + 1 < n;
                const uint32_t next = hasNext ? charAt(i + 1) : 0;
                if (isBreakingSpace(c)) {
                    // The line ends before the space, unless "?" or "!" would start the next.
                    if (!(hasNext && (next == '?' || next == '!'))) {
                        take = i;
                        seen = true;
                    }
                } else if (isDash(c)) {
                    // The hyphen stays with its line, unless a number follows it.
                    if (hasNext && !isDigit(next)) {
                        take = i + 1;
                        seen = true;
                    }
                }
            }
            if (!overflowed && !seen) take = std::max(n - 1, 1);
            lines.push_back(LabelLine{rest.substr(0, take)});
            if (take >= n) {
                start = total;
                break;
            }
            start += take;
            while (start < total && isLeadingBlank(all[static_cast<size_t>(start)])) ++start;
            if (start >= total) break;
            rest = paragraph.substr(start);
            if (!widerThan(rest, limit)) break;
        }
        if (start < total) {
            // The rest after the last break, which fits (its leading blanks are gone already).
            lines.push_back(LabelLine{paragraph.substr(start)});
        }
    }
}

void Label::buildTruncatedLines(QVVector<LabelLine>& lines) const {
    const float limit = unscaledLimit();
    const utf8string ellipsis = font && font->hasChar(kEllipsis) ? utf8string(char32_t(kEllipsis)) : utf8string("...");
    for (const utf8string& paragraph : paragraphs()) {
        if (paragraph.empty() || !widerThan(paragraph, limit)) {
            lines.push_back(LabelLine{paragraph});
            continue;
        }
        const std::vector<uint32_t> chars = codePointsOf(paragraph);
        const int32_t n = static_cast<int32_t>(chars.size());
        utf8string best;
        for (int32_t i = 1; i <= n; ++i) {
            // The prefix never ends in white space, unless it runs to the paragraph's end.
            while (i <= n && isWhiteSpace(chars[static_cast<size_t>(i - 1)])) ++i;
            utf8string candidate = paragraph.substr(0, i) + ellipsis;
            if (widthOf(candidate) > limit) break;
            best = std::move(candidate);
        }
        lines.push_back(LabelLine{best});
    }
}

void Label::positionLines(QVVector<LabelLine>& lines) {
    const float step = font && lineHeight < 0.0f ? font->getLineHeight() : lineHeight;
    float y = 0.0f;
    float widest = 0.0f;
    for (LabelLine& line : lines) {
        line.width = widthOf(line.text);
        widest = std::max(widest, line.width);
        line.y = y;
        y += step;
    }
    for (LabelLine& line : lines) {
        switch (align) {
            case kAlignCenter: line.x = (widest - line.width) * 0.5f; break;
            case kAlignRight: line.x = widest - line.width; break;
            default: line.x = 0.0f; break;
        }
        if (anchor.roundDown) {
            line.x = std::floor(line.x);
            line.y = std::floor(line.y);
        }
    }
    const int32_t n = lines.size();
    textRect.width = widest;
    textRect.height = (font ? font->getHeight() : 0.0f) + static_cast<float>(n - 1) * step;
    const float padding = font ? font->getMaxPadding() : 0.0f;
    if (padStyle == kPadOffset && anchor.kind >= 0 && anchor.kind < AnchorValue::kNamedKinds) {
        textRect.x = padding * kPadFactorX[anchor.kind];
        textRect.y = padding * kPadFactorY[anchor.kind];
    } else {
        textRect.x = 0.0f;
        textRect.y = 0.0f;
    }
    lineCount = n;
    markTransformDirty();
}

}  // namespace QV
