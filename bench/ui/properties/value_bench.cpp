// Value text and Variant conversion of scalar properties, and operations
// carried down compound paths (a copied record written back once, and a
// record three levels deep reached in place).
#include <benchmark/benchmark.h>

#include "ui/properties/number_limits.h"
#include "ui/properties/shape_values.h"

using namespace qv;

namespace {

struct Owner {
    float ratio = 3.14159274f;
    QVID id{0x80000001u};
    jx::Rect rect{1, 2, 3, 4};
    ShapeFill fill;
    float getRatio() const { return ratio; }
    void setRatio(float v) { ratio = v; }
    QVID getId() const { return id; }
    void setId(QVID v) { id = v; }
    const jx::Rect& getRect() const { return rect; }
    void setRect(const jx::Rect& r) { rect = r; }
};

auto* ratioP = newDetailProperty("ratio", &Owner::setRatio, &Owner::getRatio, "Owner");
auto* idP = newDetailProperty("id", &Owner::setId, &Owner::getId, "Owner");
auto* fillP = newDetailProperty("fill", &Owner::fill, &Owner::fill, "Owner");

PropertyContext at(const PropertyBase* p, Owner& o) {
    PropertyContext c;
    c.init(p, &o, 1, 0);
    return c;
}
const PropertyBase* sub(const PropertyBase& p, const char* key) {
    const PropertyList* list = p.getSubProperties();
    return list->at(static_cast<uint32_t>(list->findByName(key)));
}
PropertyContext element(const PropertyBase* p) {
    PropertyContext c;
    c.property = p;
    return c;
}

} // namespace

static void BM_FloatText(benchmark::State& state) {
    Owner o;
    const PropertyContext c = at(ratioP, o);
    jx::ImmutableString out;
    for (auto _ : state) {
        ratioP->getValueText(c, out, false);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FloatText);

static void BM_IdFromPrintedText(benchmark::State& state) {
    Owner o;
    const PropertyContext c = at(idP, o);
    jx::Variant v;
    v.setString(jx::ImmutableString("-2147483647"));
    for (auto _ : state) benchmark::DoNotOptimize(idP->setValueVariant(c, v));
}
BENCHMARK(BM_IdFromPrintedText);

static void BM_DeepPathSetInPlace(benchmark::State& state) {
    Owner o;
    const PropertyBase* radial = sub(*fillP, "radial-gradient");
    const PropertyBase* center = sub(*radial, "center");
    const PropertyContext path[] = {element(sub(*center, "y")), element(center), element(radial)};
    const PropertyContext c = at(fillP, o);
    double y = 0.5;
    for (auto _ : state) benchmark::DoNotOptimize(fillP->transferAlongPath(c, path, 3, kTransferSet, &y));
}
BENCHMARK(BM_DeepPathSetInPlace);

static void BM_PathFromVariant(benchmark::State& state) {
    Owner o;
    const PropertyBase* radial = sub(*fillP, "radial-gradient");
    const PropertyContext path[] = {element(sub(*radial, "innerColor")), element(radial)};
    const PropertyContext c = at(fillP, o);
    jx::Variant v;
    v.setString(jx::ImmutableString("#ff800080"));
    for (auto _ : state)
        benchmark::DoNotOptimize(fillP->transferAlongPath(c, path, 2, kTransferFromVariant, &v));
}
BENCHMARK(BM_PathFromVariant);

static void BM_EntryLimitsWithProvider(benchmark::State& state) {
    static PropertyTable table;
    static bool filled = [] {
        table.addProperty(ratioP);
        table.editLimits("ratio").setMinDouble(0).setMaxProvider([](const PropertyContext&) { return 4.0; });
        return true;
    }();
    benchmark::DoNotOptimize(filled);
    Owner o;
    const PropertyContext c = at(ratioP, o);
    for (auto _ : state) {
        const NumberLimitsT l = getEntryLimits(table.ownProperties()[0]);
        benchmark::DoNotOptimize(l.getMaxDouble(c));
    }
}
BENCHMARK(BM_EntryLimitsWithProvider);
