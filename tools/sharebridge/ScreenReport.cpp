/*
 * Writes a plain-text description of the extension's screen to a stream: one line each for the
 * title and the two buttons, then one line per preview view in subview order. The controller is
 * only read, and frames are printed as they stand, so the caller lays the view out first, as run()
 * does. A missing label or button gets a placeholder in brackets, while a button without a normal
 * title prints as empty text.
 */
#include "ScreenReport.h"

#include <Common/PrintableText.h>
#include <Platform/ImageView.h>
#include <Sharebridge/ActionViewController.h>

using namespace platform;

namespace sharebridge::cli {
namespace {

// The inset of a pinned view: the constant of its top constraint.
double insetOf(const View& view) {
    // The first top constraint wins; later ones are not looked at.
    for (const LayoutConstraint& constraint : view.constraints())
        if (constraint.attribute() == LayoutAttribute::Top) return constraint.constant();
    // A view without a top constraint prints the same 0 as one pinned with no inset.
    return 0;
}

} // namespace

void printScreen(const ActionViewController& controller, std::ostream& out) {
    const auto label = controller.titleLabel();
    const auto cancel = controller.cancelButton();
    const auto import = controller.importButton();
    // The texts come from the bundle's tables: a control character in one is shown escaped.
    using common::printableText;
    out << "title: " << (label ? printableText(label->text()) : "(no label)") << '\n';
    out << "cancel button: "
        << (cancel ? printableText(cancel->titleForState(ControlState::Normal).value_or("")) : "(none)") << '\n';
    out << "import button: "
        << (import ? printableText(import->titleForState(ControlState::Normal).value_or("")) : "(none)") << '\n';

    const auto content = controller.contentView();
    // Without a content view there is no preview line at all, which differs from "preview: 0 image
    // views" for an empty one.
    if (!content) return;
    const auto& views = content->subviews();
    out << "preview: " << views.size() << (views.size() == 1 ? " image view" : " image views") << '\n';
    for (std::size_t i = 0; i < views.size(); ++i) {
        const View& view = *views[i];
        const Rect& frame = view.frame();
        out << "  view " << i << ": inset " << insetOf(view) << ", corner radius " << view.layer().cornerRadius
            << ", z-position " << view.layer().zPosition << ", frame " << frame.x << ',' << frame.y << ' '
            << frame.width << 'x' << frame.height;
        // The pointer cast gives null for a view of another class, so such a view and an image
        // view without a picture both end as "no image".
        if (const auto* imageView = dynamic_cast<const ImageView*>(&view); imageView && imageView->image())
            out << ", image " << imageView->image()->width() << 'x' << imageView->image()->height();
        else
            out << ", no image";
        out << '\n';
    }
}

} // namespace sharebridge::cli
