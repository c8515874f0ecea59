/*
 * Turns touch calls into actions of the console's controls. The base adapter fills target and
 * registers these handlers in Start; from then on a handler that acts on a control locks target
 * first and does nothing if the control is gone. Some controls receive fresh pointer records, as
 * if a pointer had pressed them, while the button's event is raised and the toggle, scroll
 * controls and list are set directly. The scroll view's adapter is the one that carries state from
 * call to call.
 */
#include "modules/console/TouchAdapters.h"

#include <vector>

#include "foundation/reflection/AccessExtensions.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Debug.h"

namespace Orbina::Modules::DVDebugger {
namespace {

// Null when the graphic is unset or gone; the base then falls back to the first image on the
// object or its active children.
std::shared_ptr<Engine::Transform> GraphicTransform(const Engine::Ref<Engine::Graphic>& graphic) {
    const auto g = graphic.Lock();
    return g ? g->Transform().Lock() : nullptr;
}

} // namespace

std::shared_ptr<Engine::Transform> TEButton::AttachTo() const {
    const auto button = GetComponent<Engine::Button>().Lock();
    return button ? GraphicTransform(button->targetGraphic) : nullptr;
}

int TEButton::OnTouchEnded(Engine::Vector2, int) {
    if (const auto button = target.Lock()) {
        // Raises the event itself without a pointer record, and ignores where the finger was
        // lifted.
        button->onClick.Raise();
    }
    return 0;
}

int TEFlashGraphic::OnTouchBegin(Engine::Vector2, int) {
    if (const auto g = target.Lock()) {
        auto data = FreshPointer();
        g->OnPointerDown(data);
    }
    return 0;
}

int TEFlashGraphic::OnTouchEnded(Engine::Vector2, int) {
    if (const auto g = target.Lock()) {
        auto data = FreshPointer();
        g->OnPointerUp(data);
    }
    return 0;
}

std::shared_ptr<Engine::Transform> TEInputField::AttachTo() const {
    const auto field = GetComponent<Engine::InputField>().Lock();
    return field ? GraphicTransform(field->targetGraphic) : nullptr;
}

int TEInputField::OnTouchBegin(Engine::Vector2, int) {
    if (const auto field = target.Lock()) {
        auto data = FreshPointer();
        field->OnPointerDown(data);
    }
    return 0;
}

// Does nothing, yet the base still registers it because the class implements the moved interface.
int TEInputField::OnTouchMoved(Engine::Vector2, int) {
    return 0;
}

int TEInputField::OnTouchEnded(Engine::Vector2, int) {
    if (const auto field = target.Lock()) {
        auto data = FreshPointer();
        field->OnPointerUp(data);
        field->ActivateInputField();
    }
    return 0;
}

int TELongPressButton::OnTouchBegin(Engine::Vector2, int) {
    if (const auto button = target.Lock()) {
        auto data = FreshPointer();
        button->OnPointerDown(data);
    }
    return 0;
}

// The click is delivered before the release. Each has its own pointer record, so nothing written
// to the first reaches the second.
int TELongPressButton::OnTouchEnded(Engine::Vector2, int) {
    if (const auto button = target.Lock()) {
        auto click = FreshPointer();
        button->OnPointerClick(click);
        auto up = FreshPointer();
        button->OnPointerUp(up);
    }
    return 0;
}

int TEMultiTapButton::OnTouchEnded(Engine::Vector2, int) {
    if (const auto button = target.Lock()) {
        auto data = FreshPointer();
        button->OnPointerClick(data);
    }
    return 0;
}

void TEScrollBar::SetValueFrom(Engine::Vector2 position) {
    const auto bar = target.Lock();
    const auto camera = Engine::Camera::main().Lock();
    const auto self = Transform().Lock();
    const auto rect = GetComponent<Engine::RectTransform>().Lock();
    if (!bar || !camera || !self || !rect) {
        return;
    }
    const auto cameraTransform = camera->Transform().Lock();
    // ScreenToWorldPoint takes z as the distance from the camera. For an unrotated camera at z =
    // -10 the depth is 10, which puts the point on the plane z = 0.
    const float depth = cameraTransform ? -cameraTransform->Position().z : 0.0f;
    const Engine::Vector3 world = camera->ScreenToWorldPoint(Engine::Vector3(position.x, position.y, depth));
    const Engine::Vector3 local = self->InverseTransformPoint(world);
    const Engine::Rect r = rect->rect();
    const bool vertical = bar->direction == Engine::Scrollbar::Direction::BottomToTop ||
                          bar->direction == Engine::Scrollbar::Direction::TopToBottom;
    const float extent = vertical ? r.height : r.width;
    // A rectangle without extent gives no value; the bar keeps the one it has.
    if (!(std::fabs(extent) > 0.0f)) {
        return;
    }
    // The value is the share of the extent along the bar's axis: a local x of 50 on a horizontal
    // bar 200 wide gives 0.25.
    bar->SetValue((vertical ? local.y : local.x) / extent);
}

int TEScrollBar::OnTouchBegin(Engine::Vector2 position, int) {
    SetValueFrom(position);
    return 0;
}

int TEScrollBar::OnTouchMoved(Engine::Vector2 position, int) {
    SetValueFrom(position);
    return 0;
}

int TEScrollBar::OnTouchEnded(Engine::Vector2 position, int) {
    SetValueFrom(position);
    return 0;
}

int TEScrollRect::OnTouchBegin(Engine::Vector2 position, int) {
    lastPostion = position;
    return 0;
}

int TEScrollRect::OnTouchMoved(Engine::Vector2 position, int) {
    if (const auto view = target.Lock()) {
        // A drag of 100 screen units shifts the normalized position by 1. A finger going from y =
        // 300 to y = 250 adds (300 - 250) / 100 = 0.5.
        view->SetVerticalNormalizedPosition(view->verticalNormalizedPosition() +
                                            (lastPostion.y - position.y) / 100.0f);
        view->SetHorizontalNormalizedPosition(view->horizontalNormalizedPosition() +
                                              (lastPostion.x - position.x) / 100.0f);
    }
    // Moves the reference point on after each call, so the next step counts only the new movement;
    // otherwise earlier movement would be added again.
    lastPostion = position;
    return 0;
}

int TEScrollRect::OnTouchEnded(Engine::Vector2, int) {
    return 0;
}

int TEToggle::OnTouchEnded(Engine::Vector2, int) {
    if (const auto toggle = target.Lock()) {
        toggle->SetIsOn(!toggle->isOn());
    }
    return 0;
}

int TEVirtualVerticalLayoutGroup::OnTouchEnded(Engine::Vector2 position, int) {
    const auto list = target.Lock();
    const auto t = list ? list->Transform().Lock() : nullptr;
    // Without a list, or with selection turned off, the present selection stays untouched.
    if (!list || !t || !list->EnableSelection) {
        return 1;
    }
    const Runtime::Boxed boxed = Runtime::Box(list);
    const Engine::Vector3 local = t->InverseTransformPoint(Engine::Vector3(position.x, position.y, 0.0f));
    // The row height and the items are read by name through reflection, so renaming either member
    // in the list breaks this lookup without a compile error.
    const float height = AccessExtensions::GetPropertyValue<float>(boxed, "ItemHeight");
    std::vector<Runtime::Boxed> items;
    try {
        // If this read fails, items stays empty, no row can match and the selection is cleared.
        items = AccessExtensions::GetFieldValue<std::vector<Runtime::Boxed>>(boxed, "_itemList");
    } catch (const std::exception& e) {
        Engine::Debug::LogWarning(std::string("Failed to get field from object: ") + e.what());
    }
    // A list without a positive row height has no rows.
    const double row = height > 0.0f ? std::floor(std::fabs(local.y) / height) : -1.0;
    // With a height of 20, a local y of -45 gives floor(45 / 20) = row 2, the third item. The
    // range is checked while row is still a double, so a huge or NaN value never reaches the cast
    // to an index.
    if (row >= 0.0 && row < static_cast<double>(items.size())) {
        list->SetSelectedItem(items[static_cast<std::size_t>(row)]);
    } else {
        // An empty box clears the selection when the touch lies past the last row.
        list->SetSelectedItem(Runtime::Boxed());
    }
    return 1;
}

} // namespace Orbina::Modules::DVDebugger
