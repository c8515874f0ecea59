/*
 * Makes both managers at start-up and hands each to Request under its interface type; the casts
 * settle which of the two interfaces a manager is installed as.
 */
#include "net/Bootstrapper.h"

#include <memory>

#include "net/Default/HttpRequestManager.h"
#include "net/Default/OBServerRequestManager.h"
#include "net/Request.h"

namespace Orbina::Net {

void Bootstrapper::Execute() {
    Request::SetInstance(std::static_pointer_cast<Request::IHttpRequestManager>(
        std::make_shared<Default::HttpRequestManager>()));
    Request::SetInstance(std::static_pointer_cast<Request::IOBServerRequestManager>(
        std::make_shared<Default::OBServerRequestManager>()));
}

} // namespace Orbina::Net
