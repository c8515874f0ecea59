/*
 * Supplies the name lists from which the Lua binding picks its extra types, and filters them
 * against the type registry. Each list is a function-local static, built on the first call and
 * shared by reference afterwards, so the lists stay fixed for the run. RegisteredTypes is computed
 * afresh on each call, so its answer follows what is registered at that moment.
 */
#include "framework/lua/LunexCustomExport.h"

#include "platform/runtime/TypeRegistry.h"
#include "platform/tween/Tweening.h" // brings the tweening registrations into every program using this list

namespace Orbina::Framework::Lunexs {

const std::vector<std::string>& LunexCustomExport::tweenTypes() {
    // Names are looked up exactly as written here, so a generic type's entry has to keep the
    // registration's spelling, including the commas without spaces between its arguments.
    static const std::vector<std::string> types = {
        // Enumerations.
        "Tween.AutoPlay",
        "Tween.AxisConstraint",
        "Tween.Ease",
        "Tween.LogBehaviour",
        "Tween.LoopType",
        "Tween.PathMode",
        "Tween.PathType",
        "Tween.RotateMode",
        "Tween.ScrambleMode",
        "Tween.TweenType",
        "Tween.UpdateType",
        // Facade, factories and tweens.
        "Tween.Tweening",
        "Tween.Virtual",
        "Tween.EaseFactory",
        "Tween.Tweener",
        "Tween.Tween",
        "Tween.Sequence",
        "Tween.TweenParams",
        "Tween.Core.ABSequentiable",
        "Tween.Core.TweenerCore<Vireo.Vector3,Vireo.Vector3,Tween.Plugins.Options.VectorOptions>",
        "Tween.Core.TweenerCore<Vireo.Quaternion,Vireo.Vector3,Tween.Plugins.Options.QuaternionOptions>",
        "Tween.TweenCallback",
        // Extension classes.
        "Tween.TweenExtensions",
        "Tween.TweenSettingsExtensions",
        "Tween.ShortcutExtensions",
        // Components and modules.
        "Tween.TweenAnimation",
        "Tween.TweenPath",
        "Tween.TweenModuleUI",
        "Tween.TweenModuleSprite",
        "Tween.TweenVisualManager",
        // The system's own tween helper for scripts.
        "Orbina.Framework.GlidexExtension",
    };
    return types;
}

const std::vector<std::string>& LunexCustomExport::customTypeList() {
    static const std::vector<std::string> types;
    return types;
}

const std::vector<std::string>& LunexCustomExport::customDelegateList() {
    // Built by an immediately called lambda, so the vector can stay const. The 11 value types give
    // 22 names.
    static const std::vector<std::string> types = [] {
        std::vector<std::string> out;
        for (const char* value : {"System.Single", "System.Double", "System.Int32", "Vireo.Vector2",
                                  "Vireo.Vector3", "Vireo.Vector4", "Vireo.Color", "Tween.Core.ColorWrapper",
                                  "Vireo.Quaternion", "Vireo.Rect", "Vireo.RectOffset"}) {
            // For "System.Single" the pair is "Tween.Core.TweenGetter<System.Single>" and
            // "Tween.Core.TweenSetter<System.Single>".
            out.push_back(std::string("Tween.Core.TweenGetter<") + value + ">");
            out.push_back(std::string("Tween.Core.TweenSetter<") + value + ">");
        }
        return out;
    }();
    return types;
}

std::vector<std::string> LunexCustomExport::RegisteredTypes() {
    std::vector<std::string> out;
    // Keeps list order, then order within each list. Unknown names are dropped silently, and a
    // name listed twice would come out twice.
    for (const auto* list : {&tweenTypes(), &customTypeList(), &customDelegateList()})
        for (const auto& name : *list)
            if (Runtime::TypeRegistry::FindByFullName(name))
                out.push_back(name);
    return out;
}

} // namespace Orbina::Framework::Lunexs
