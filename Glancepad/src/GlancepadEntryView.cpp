#include <Glancepad/GlancepadEntryView.h>

using namespace platform;
using namespace platform::ui;

namespace {

constexpr Color tileGrey = Colors::sRGB(0.937, 0.945, 0.957);

URL link(std::string_view text) {
    return *URL::URLWithString(text);  // constant, well-formed links
}

AnyView iconTile(const std::string& assetName) {
    return NamedImage(assetName)
        .resizable()
        .scaledToFit()
        .padding(14)
        .frame(52, 52)
        .background(tileGrey)
        .clipShape(RoundedRectangle(8, RoundedCornerStyle::continuous), FillStyle{})
        .foregroundColor(Colors::black);
}

AnyView title(const std::string& titleKey) {
    return Text(titleKey)
        .font(Font::system(14, FontWeight::semibold, FontDesign::standard))
        .foregroundStyle(Colors::black)
        .lineLimit(2)
        .minimumScaleFactor(0.8)
        .frame(FlexibleFrame{.maxWidth = infinity, .alignment = Alignment::leading()});
}

AnyView shortcutRow(const std::string& assetName, const std::string& titleKey) {
    return HStack(VerticalAlignment::center, 10, {iconTile(assetName), title(titleKey)});
}

} // namespace

AnyView GlancepadEntryView::body() const {
    return VStack(HorizontalAlignment::center, 0,
                  {
                      Link(link(editorLink), shortcutRow("home.editor", "Edit Photos")),
                      Spacer(),
                      Link(link(cameraLink), shortcutRow("home.camera", "Camera")),
                  })
        .padding({Edge::top, Edge::bottom}, 6);
}
