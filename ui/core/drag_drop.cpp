#include "ui/core/widget_context.h"

namespace qv {

int32_t WidgetServices::outsideDrag(QVWidget*, const InputRecord&, const std::vector<jx::ImmutableString>&) {
    return 0;
}

} // namespace qv
