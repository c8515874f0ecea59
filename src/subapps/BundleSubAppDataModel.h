/*
 * Describes one list in two shapes and registers both with the type registry so that JSON can be
 * mapped to them. A reply is read into the response classes, ToDataModel converts it once, and
 * from then on the program works with the model alone. The model is also what is written to the
 * preference and read back, so its registered properties define the stored form. The response
 * classes follow the server's member names, while the model has its own names and gathers the
 * archives into resources.
 */
#pragma once
// The server's sub-app list: the reply's data object as the server sends it
// (BundleSubAppResponseData) and the local model kept in memory and in the host preference
// (BundleSubAppDataModel), one SubAppModel per sub-app with its archives.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/TypeRegistry.h"

namespace Orbina::App {

// Null and empty mean different things: null is a list that was absent, empty a list with no
// items. Copying the pointer shares the array.
template <class T>
using ArrayPtr = std::shared_ptr<Runtime::Array<T>>;

// Sub-apps and resources are held by shared pointer, so what BundleSubAppData hands out is part of
// this model and a change made through it shows in the shared list.
class BundleSubAppDataModel {
public:
    // An archive without a key, as used for a sub-app's base and code, whose keys are added only
    // when GetDownloadFiles lists them.
    class ResourceModel {
    public:
        virtual ~ResourceModel() = default;

        const std::optional<std::string>& FileHash() const { return fileHash_; }
        void SetFileHash(std::optional<std::string> v) { fileHash_ = std::move(v); }
        // Taken from the reply unchecked; GetModuleSizeByte counts a negative value as 0.
        std::int64_t FileSize() const { return fileSize_; }
        void SetFileSize(std::int64_t v) { fileSize_ = v; }
        const ArrayPtr<std::string>& DownloadUrls() const { return downloadUrls_; }
        void SetDownloadUrls(ArrayPtr<std::string> v) { downloadUrls_ = std::move(v); }

    private:
        std::optional<std::string> fileHash_;
        std::int64_t fileSize_ = 0;
        // Starts as an empty array, not null, so a resource nobody filled is passed over by
        // GetDownloadFiles instead of raising an error.
        ArrayPtr<std::string> downloadUrls_ = std::make_shared<Runtime::Array<std::string>>();
    };

    // One archive under the key its hash is recorded by: "base", "code", a language code or a
    // segment code.
    class KeyResourceModel : public ResourceModel {
    public:
        const std::optional<std::string>& Key() const { return key_; }
        void SetKey(std::optional<std::string> v) { key_ = std::move(v); }

    private:
        // An entry without a key matches no language, and WillDownloadFiles looks up its recorded
        // hash under an empty key.
        std::optional<std::string> key_;
    };

    // The function data stays unparsed JSON text here. IsSubAppNeedBaner parses it on each call,
    // so malformed text does not stop the list from loading.
    class SubPackageFunInfo {
    public:
        std::int32_t configID = 0;
        std::optional<std::string> funData;
    };

    using KeyResources = ArrayPtr<std::shared_ptr<KeyResourceModel>>;

    // A sub-app has one base and one code archive, plus any number of language and segment
    // archives told apart by key. Its version and its minimum main version decide whether an
    // installed module is updated.
    class SubAppModel {
    public:
        // Lookups compare this exactly, so a sub-app without an id stays in the list but cannot be
        // found.
        const std::optional<std::string>& Id() const { return id_; }
        void SetId(std::optional<std::string> v) { id_ = std::move(v); }
        const std::optional<std::string>& DimensionID() const { return dimensionID_; }
        void SetDimensionID(std::optional<std::string> v) { dimensionID_ = std::move(v); }
        const std::optional<std::string>& Scene() const { return scene_; }
        void SetScene(std::optional<std::string> v) { scene_ = std::move(v); }
        const std::optional<std::string>& Name() const { return name_; }
        void SetName(std::optional<std::string> v) { name_ = std::move(v); }
        const std::optional<std::string>& CoverImageUrl() const { return coverImageUrl_; }
        void SetCoverImageUrl(std::optional<std::string> v) { coverImageUrl_ = std::move(v); }
        // A missing or blank version makes IsNeedUpdate fall back on the minimum kept in the
        // module's own record.
        const std::optional<std::string>& VersionCode() const { return versionCode_; }
        void SetVersionCode(std::optional<std::string> v) { versionCode_ = std::move(v); }
        // IsNeedUpdate reads a missing value as 0.0.0.
        const std::optional<std::string>& LowestMainVersion() const { return lowestMainVersion_; }
        void SetLowestMainVersion(std::optional<std::string> v) { lowestMainVersion_ = std::move(v); }
        const std::shared_ptr<ResourceModel>& DefaultResource() const { return defaultResource_; }
        void SetDefaultResource(std::shared_ptr<ResourceModel> v) { defaultResource_ = std::move(v); }
        const std::shared_ptr<ResourceModel>& CodeResource() const { return codeResource_; }
        void SetCodeResource(std::shared_ptr<ResourceModel> v) { codeResource_ = std::move(v); }
        // The type is written with its outer class because, inside this class, the plain name
        // means this method.
        const std::shared_ptr<BundleSubAppDataModel::SubPackageFunInfo>& SubPackageFunInfo() const {
            return funInfo_;
        }
        void SetSubPackageFunInfo(std::shared_ptr<BundleSubAppDataModel::SubPackageFunInfo> v) {
            funInfo_ = std::move(v);
        }
        const KeyResources& LangResources() const { return langResources_; }
        void SetLangResources(KeyResources v) { langResources_ = std::move(v); }
        const KeyResources& SegmentResources() const { return segmentResources_; }
        void SetSegmentResources(KeyResources v) { segmentResources_ = std::move(v); }

        // "base" and "code" (each only when it has mirrors), then the archives of that language in
        // array order, then every segment when asked for. A null base, code or mirror list (never
        // in a model this system wrote) is a null-reference error.
        std::vector<std::shared_ptr<KeyResourceModel>> GetDownloadFiles(const std::string& lang,
                                                                        bool includeAllSegments) const;
        // Every segment archive, whatever the arguments.
        std::vector<std::shared_ptr<KeyResourceModel>>
        GetSegmentFiles(const std::string& segmentName, const std::shared_ptr<SubAppModel>& cacheInfo) const;

        // A keyed copy sharing the source's mirror list.
        static std::shared_ptr<KeyResourceModel>
        ResourceModel2KeyResourceModel(const std::shared_ptr<ResourceModel>& resourceModel,
                                       const std::string& key);

    private:
        std::optional<std::string> id_, dimensionID_, scene_, name_, coverImageUrl_, versionCode_,
            lowestMainVersion_;
        // Both start null, unlike the lists below, and must be set before GetDownloadFiles is
        // called.
        std::shared_ptr<ResourceModel> defaultResource_;
        std::shared_ptr<ResourceModel> codeResource_;
        std::shared_ptr<BundleSubAppDataModel::SubPackageFunInfo> funInfo_;
        // Empty arrays let a newly made sub-app be walked at once, but a setter can still put null
        // here, which GetSegmentFiles treats as no segments.
        KeyResources langResources_ = std::make_shared<Runtime::Array<std::shared_ptr<KeyResourceModel>>>();
        KeyResources segmentResources_ =
            std::make_shared<Runtime::Array<std::shared_ptr<KeyResourceModel>>>();
    };

    const ArrayPtr<std::shared_ptr<SubAppModel>>& SubApps() const { return subApps_; }
    void SetSubApps(ArrayPtr<std::shared_ptr<SubAppModel>> v) { subApps_ = std::move(v); }

private:
    // Null until set; lookups treat that as a list without sub-apps.
    ArrayPtr<std::shared_ptr<SubAppModel>> subApps_;
};

// The data object of the server's reply, mapped by member name.
class BundleSubAppResponseData {
public:
    // The server wraps each mirror address in an object of its own. The conversion unwraps them
    // into a plain list of strings.
    class FileUrl {
    public:
        std::optional<std::string> fileUrl;
    };
    using FileUrls = ArrayPtr<std::shared_ptr<FileUrl>>;

    // One record carries two archives: the plain hash, size and mirror members become the base
    // resource, and those starting with "code" become the code resource. Both mirror lists are
    // required, though either may be empty.
    class SubPackageFileData {
    public:
        std::optional<std::string> subPackageVerCode, minGEVerCode, dimensionID, fileMD5;
        std::int64_t fileSize = 0;
        FileUrls fileUrlData;
        std::optional<std::string> codeFileMD5;
        std::int64_t codeFileSize = 0;
        FileUrls codeFileUrlData;
    };

    // The language code becomes the archive's key, which GetDownloadFiles compares with the
    // requested language.
    class LangFileData {
    public:
        std::optional<std::string> lang, fileMD5;
        std::int64_t fileSize = 0;
        FileUrls fileUrlData;
    };

    // Same layout as a language entry, but keyed by ancillaryCode. Keyed reads both through their
    // common member names, so those must stay alike.
    class SegmentFileData {
    public:
        std::optional<std::string> ancillaryCode, fileMD5;
        std::int64_t fileSize = 0;
        FileUrls fileUrlData;
    };

    // Separate from the model's class of the same name and copied member by member, so a member
    // added to one needs adding to the other and to ToDataModel.
    class SubPackageFunInfo {
    public:
        std::int32_t configID = 0;
        std::optional<std::string> funData;
    };

    // The spelling of the members, packageScence included, is what the reply is mapped by, so
    // renaming one would leave it unfilled.
    class SubPackageData {
    public:
        std::optional<std::string> packageIdent, packageScence, name, coverUrl;
        // The file info and the two lists after it are required by ToDataModel, where one missing
        // in a single entry fails the whole reply.
        std::shared_ptr<SubPackageFileData> subPackageFileInfo;
        ArrayPtr<std::shared_ptr<LangFileData>> subPackageLangFileData;
        ArrayPtr<std::shared_ptr<SegmentFileData>> subPackageAncillaryFileData;
        // May be null, which the conversion passes on as a sub-app without function info.
        std::shared_ptr<BundleSubAppResponseData::SubPackageFunInfo> subPackageFunInfo;
    };

    // Mapped from the reply but not carried into the model.
    std::optional<std::string> packageName;
    ArrayPtr<std::shared_ptr<SubPackageData>> subPackageData;

    // One sub-app model per entry, in order. A missing required member (the entry list, the file
    // info, the language or segment list, a mirror list) is a null-reference error naming it.
    std::shared_ptr<BundleSubAppDataModel> ToDataModel() const;
};

// Adjacent string literals join, so the nested names below come out as the outer name, a plus sign
// and the class name. The macro is undefined after use so that it does not leak into units
// including this header.
#define ORBINA_SUBAPP_MODEL "Orbina.App.BundleSubAppDataModel"
ORBINA_TYPE(BundleSubAppDataModel::ResourceModel, ORBINA_SUBAPP_MODEL "+ResourceModel", "orbina_subapps") {
    ORBINA_PROPERTY(FileHash);
    ORBINA_PROPERTY(FileSize);
    ORBINA_PROPERTY(DownloadUrls);
}
ORBINA_TYPE(BundleSubAppDataModel::KeyResourceModel, ORBINA_SUBAPP_MODEL "+KeyResourceModel",
            "orbina_subapps") {
    // Brings in the hash, size and mirror list registered for the base class, so only the key is
    // added here.
    t.Base<BundleSubAppDataModel::ResourceModel>();
    ORBINA_PROPERTY(Key);
}
ORBINA_TYPE(BundleSubAppDataModel::SubPackageFunInfo, ORBINA_SUBAPP_MODEL "+SubPackageFunInfo",
            "orbina_subapps") {
    ORBINA_FIELD(configID);
    ORBINA_FIELD(funData);
}
// These properties are what a stored sub-app consists of. A new member has to be listed here as
// well, or it is lost when the list is saved and loaded again.
ORBINA_TYPE(BundleSubAppDataModel::SubAppModel, ORBINA_SUBAPP_MODEL "+SubAppModel", "orbina_subapps") {
    ORBINA_PROPERTY(Id);
    ORBINA_PROPERTY(DimensionID);
    ORBINA_PROPERTY(Scene);
    ORBINA_PROPERTY(Name);
    ORBINA_PROPERTY(CoverImageUrl);
    ORBINA_PROPERTY(VersionCode);
    ORBINA_PROPERTY(LowestMainVersion);
    ORBINA_PROPERTY(DefaultResource);
    ORBINA_PROPERTY(CodeResource);
    ORBINA_PROPERTY(SubPackageFunInfo);
    ORBINA_PROPERTY(LangResources);
    ORBINA_PROPERTY(SegmentResources);
}
// The root of the stored text: SaveServerData writes this type and LoadServerData reads it back.
ORBINA_TYPE(BundleSubAppDataModel, ORBINA_SUBAPP_MODEL, "orbina_subapps") {
    ORBINA_PROPERTY(SubApps);
}
#undef ORBINA_SUBAPP_MODEL

// The reply classes are registered by their public fields, where the model above uses accessor
// pairs over private members.
#define ORBINA_SUBAPP_REPLY "Orbina.App.BundleSubAppResponseData"
ORBINA_TYPE(BundleSubAppResponseData::FileUrl, ORBINA_SUBAPP_REPLY "+FileUrl", "orbina_subapps") {
    ORBINA_FIELD(fileUrl);
}
ORBINA_TYPE(BundleSubAppResponseData::SubPackageFileData, ORBINA_SUBAPP_REPLY "+SubPackageFileData",
            "orbina_subapps") {
    ORBINA_FIELD(subPackageVerCode);
    ORBINA_FIELD(minGEVerCode);
    ORBINA_FIELD(dimensionID);
    ORBINA_FIELD(fileMD5);
    ORBINA_FIELD(fileSize);
    ORBINA_FIELD(fileUrlData);
    ORBINA_FIELD(codeFileMD5);
    ORBINA_FIELD(codeFileSize);
    ORBINA_FIELD(codeFileUrlData);
}
ORBINA_TYPE(BundleSubAppResponseData::LangFileData, ORBINA_SUBAPP_REPLY "+LangFileData", "orbina_subapps") {
    ORBINA_FIELD(lang);
    ORBINA_FIELD(fileMD5);
    ORBINA_FIELD(fileSize);
    ORBINA_FIELD(fileUrlData);
}
ORBINA_TYPE(BundleSubAppResponseData::SegmentFileData, ORBINA_SUBAPP_REPLY "+SegmentFileData",
            "orbina_subapps") {
    ORBINA_FIELD(ancillaryCode);
    ORBINA_FIELD(fileMD5);
    ORBINA_FIELD(fileSize);
    ORBINA_FIELD(fileUrlData);
}
ORBINA_TYPE(BundleSubAppResponseData::SubPackageFunInfo, ORBINA_SUBAPP_REPLY "+SubPackageFunInfo",
            "orbina_subapps") {
    ORBINA_FIELD(configID);
    ORBINA_FIELD(funData);
}
ORBINA_TYPE(BundleSubAppResponseData::SubPackageData, ORBINA_SUBAPP_REPLY "+SubPackageData",
            "orbina_subapps") {
    ORBINA_FIELD(packageIdent);
    ORBINA_FIELD(packageScence);
    ORBINA_FIELD(name);
    ORBINA_FIELD(coverUrl);
    ORBINA_FIELD(subPackageFileInfo);
    ORBINA_FIELD(subPackageLangFileData);
    ORBINA_FIELD(subPackageAncillaryFileData);
    ORBINA_FIELD(subPackageFunInfo);
}
// The root type UnpackServerData asks for when it maps the reply's data.
ORBINA_TYPE(BundleSubAppResponseData, ORBINA_SUBAPP_REPLY, "orbina_subapps") {
    ORBINA_FIELD(packageName);
    ORBINA_FIELD(subPackageData);
}
#undef ORBINA_SUBAPP_REPLY

} // namespace Orbina::App
