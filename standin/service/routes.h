#pragma once

namespace quandrel {

class Router;
class UserStore;

/// Adds every operation of the internal API. `store` must outlive the router.
void AddRoutes(Router& router, UserStore& store);

}  // namespace quandrel
