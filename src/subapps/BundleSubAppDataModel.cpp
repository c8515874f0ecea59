/*
 * Converts the server's reply into the local model and lists the archives a sub-app consists of.
 * ToDataModel walks the reply entry by entry, checking required members as it reaches them and
 * flattening mirror objects into plain text lists. GetDownloadFiles later reads the finished model
 * and gives its archives the keys under which their hashes are recorded. Both rely on Required,
 * which turns a missing member into an exception naming it.
 */
#include "subapps/BundleSubAppDataModel.h"

#include "platform/runtime/Exceptions.h"

namespace Orbina::App {

using Model = BundleSubAppDataModel;
using Reply = BundleSubAppResponseData;

namespace {

// Returns the very reference it was given, so calls can be nested and dereferenced in place. The
// argument must therefore outlive the use of the result.
template <class T>
const T& Required(const T& value, const char* name) {
    if (!value)
        throw Runtime::NullReferenceException(std::string("The sub-app list lacks ") + name);
    return value;
}

// A null entry or one without an address becomes an empty string instead of being dropped, so the
// result has as many items as the reply: null followed by "a" gives "" and "a". Only a missing
// list throws.
ArrayPtr<std::string> Urls(const Reply::FileUrls& urls, const char* name) {
    auto out = std::make_shared<Runtime::Array<std::string>>();
    for (const auto& url : *Required(urls, name))
        out->push_back(url && url->fileUrl ? *url->fileUrl : std::string());
    return out;
}

// Serves language and segment entries alike, since both name their hash, size and mirrors the same
// way. Only the member holding the key differs, so the caller passes it.
template <class Entry>
std::shared_ptr<Model::KeyResourceModel> Keyed(const Entry& entry, const std::optional<std::string>& key) {
    auto model = std::make_shared<Model::KeyResourceModel>();
    model->SetKey(key);
    model->SetFileHash(entry.fileMD5);
    model->SetFileSize(entry.fileSize);
    model->SetDownloadUrls(Urls(entry.fileUrlData, "fileUrlData"));
    return model;
}

} // namespace

std::shared_ptr<Model::KeyResourceModel>
Model::SubAppModel::ResourceModel2KeyResourceModel(const std::shared_ptr<ResourceModel>& resourceModel,
                                                   const std::string& key) {
    Required(resourceModel, "a resource");
    auto out = std::make_shared<KeyResourceModel>();
    out->SetKey(key);
    out->SetFileHash(resourceModel->FileHash());
    out->SetFileSize(resourceModel->FileSize());
    out->SetDownloadUrls(resourceModel->DownloadUrls());
    return out;
}

std::vector<std::shared_ptr<Model::KeyResourceModel>>
Model::SubAppModel::GetDownloadFiles(const std::string& lang, bool includeAllSegments) const {
    std::vector<std::shared_ptr<KeyResourceModel>> out;
    // The resource and its mirror list must exist even though an empty list is allowed: empty
    // means there is nothing to fetch, so no "base" entry is made.
    if (!Required(Required(defaultResource_, "DefaultResource")->DownloadUrls(), "DownloadUrls")->empty())
        out.push_back(ResourceModel2KeyResourceModel(defaultResource_, "base"));
    if (!Required(Required(codeResource_, "CodeResource")->DownloadUrls(), "DownloadUrls")->empty())
        out.push_back(ResourceModel2KeyResourceModel(codeResource_, "code"));
    // A missing language list is simply skipped, unlike a missing segment list below, which throws
    // when segments are asked for. Matching entries are the model's own objects, whereas "base"
    // and "code" are new ones. With languages en, fr, en and lang "en", both en entries are
    // returned.
    if (langResources_) {
        for (const auto& res : *langResources_) {
            if (res && res->Key() && *res->Key() == lang)
                out.push_back(res);
        }
    }
    if (includeAllSegments) {
        for (const auto& res : *Required(segmentResources_, "SegmentResources"))
            out.push_back(res);
    }
    return out;
}

std::vector<std::shared_ptr<Model::KeyResourceModel>>
Model::SubAppModel::GetSegmentFiles(const std::string&, const std::shared_ptr<SubAppModel>&) const {
    if (!segmentResources_)
        return {};
    return {segmentResources_->begin(), segmentResources_->end()};
}

// The model is built in locals and handed out at the end, so an exception in any entry discards
// the whole list and the caller keeps what it had. An empty entry list gives an empty array, not
// null.
std::shared_ptr<Model> Reply::ToDataModel() const {
    auto model = std::make_shared<Model>();
    auto apps = std::make_shared<Runtime::Array<std::shared_ptr<Model::SubAppModel>>>();
    for (const auto& data : *Required(subPackageData, "subPackageData")) {
        Required(data, "a subPackageData entry");
        const auto& info = *Required(data->subPackageFileInfo, "subPackageFileInfo");
        auto app = std::make_shared<Model::SubAppModel>();
        app->SetId(data->packageIdent);
        app->SetScene(data->packageScence);
        app->SetName(data->name);
        app->SetCoverImageUrl(data->coverUrl);
        app->SetVersionCode(info.subPackageVerCode);
        app->SetLowestMainVersion(info.minGEVerCode);
        app->SetDimensionID(info.dimensionID);
        // Base and code resources are set for each sub-app, even with no mirrors, because
        // GetDownloadFiles throws when either is null.
        auto base = std::make_shared<Model::ResourceModel>();
        base->SetFileHash(info.fileMD5);
        base->SetFileSize(info.fileSize);
        base->SetDownloadUrls(Urls(info.fileUrlData, "fileUrlData"));
        app->SetDefaultResource(base);
        auto code = std::make_shared<Model::ResourceModel>();
        code->SetFileHash(info.codeFileMD5);
        code->SetFileSize(info.codeFileSize);
        code->SetDownloadUrls(Urls(info.codeFileUrlData, "codeFileUrlData"));
        app->SetCodeResource(code);
        auto langs = std::make_shared<Runtime::Array<std::shared_ptr<Model::KeyResourceModel>>>();
        for (const auto& lang : *Required(data->subPackageLangFileData, "subPackageLangFileData"))
            langs->push_back(Keyed(*Required(lang, "a language entry"), lang->lang));
        app->SetLangResources(langs);
        auto segments = std::make_shared<Runtime::Array<std::shared_ptr<Model::KeyResourceModel>>>();
        for (const auto& seg : *Required(data->subPackageAncillaryFileData, "subPackageAncillaryFileData"))
            segments->push_back(Keyed(*Required(seg, "a segment entry"), seg->ancillaryCode));
        app->SetSegmentResources(segments);
        // Function info is optional. Left null, it makes IsSubAppNeedBaner answer true.
        if (data->subPackageFunInfo) {
            auto fun = std::make_shared<Model::SubPackageFunInfo>();
            fun->configID = data->subPackageFunInfo->configID;
            fun->funData = data->subPackageFunInfo->funData;
            app->SetSubPackageFunInfo(fun);
        }
        apps->push_back(app);
    }
    model->SetSubApps(apps);
    return model;
}

} // namespace Orbina::App
