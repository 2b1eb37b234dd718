#include <Glancepad/Provider.h>

namespace {

SimpleEntry entryForNow() {
    return SimpleEntry{{}, std::chrono::system_clock::now()};
}

} // namespace

SimpleEntry Provider::placeholder(const Context&) const {
    return entryForNow();
}

void Provider::getSnapshot(const Context&, std::function<void(SimpleEntry)> completion) const {
    completion(entryForNow());
}

void Provider::getTimeline(const Context&, std::function<void(platform::Timeline<SimpleEntry>)> completion) const {
    completion(platform::Timeline<SimpleEntry>{{entryForNow()}, platform::TimelineReloadPolicy::never()});
}
