#pragma once
// Store-internal: turning bundle entries into assets, and scene and prefab descriptions into
// objects.
//
// An object description:
//   { "name": "Hero", "active": true, "tag": "Player", "layer": 0,
//     "position": [0, 1, 0], "rotation": [0, 90, 0] (Euler degrees), "scale": [1, 1, 1],
//     "components": [ { "type": "<registered full name>", "fields": { "speed": 2 } } ],
//     "children": [ <object descriptions> ] }
// Field values are numbers, texts, booleans, enumeration names, objects for record members and
// arrays for list and array members.
// A prefab file (".prefab") holds one object description; a scene file (".scene") holds
// { "roots": [ <object descriptions> ] }.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/addressables/AssetBundle.h"
#include "platform/runtime/Json.h"

namespace Engine::AddressableAssets {
// Catalogs and scene and prefab descriptions are read with the platform's strict reader.
namespace Json = Runtime::Json;
} // namespace Engine::AddressableAssets

namespace Engine::AddressableAssets::Detail {

// FormatException for bytes that are not a PNG image.
std::shared_ptr<Texture2D> DecodePng(const std::string& bytes);

// The asset at `assetPath` in `bundle`, decoded as `requestedType` ("Object" decodes by
// `locationType`). Throws for what cannot be read or decoded.
std::shared_ptr<Object> LoadBundledAsset(const AssetBundle& bundle, const std::string& assetPath,
                                         std::string_view locationType, std::string_view requestedType);

// A prefab template: built active or not as described, parked under an inactive holder object
// that lives in the persistent scene, so that it is never woken, found or destroyed by scene
// changes; Object::Instantiate copies it into the active scene.
std::shared_ptr<GameObject> BuildPrefab(const Json::Value& description);

// Builds the roots of a scene description into the scene being built.
void BuildScene(const Json::Value& description);

// The scene name of an address: its file name without extension.
std::string SceneNameOf(const std::string& address);

} // namespace Engine::AddressableAssets::Detail
