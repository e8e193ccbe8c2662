"""The seal a checkout puts on its requests to the basket site, for tests
that ask the basket site's actions themselves: their servers run with the
module key KEY (ENVIRONMENT), and sealed_query() builds the query as the
checkout tags do (ShoppingBasketSeal.h)."""

import hashlib
import hmac
import time
import urllib.parse

KEY = "Basket-Seal-Key1"
ENVIRONMENT = {"OXA_SB_ENCRYPTION_KEY": KEY}
LABEL = b"SBCheckoutRequest"

# Each action's name and the arguments its seal covers, in their order.
CONFIGS = ("ShoppingBasketConfigs", ("handle", "odbcDataSource", "odbcUsername", "odbcPassword"))
CONFIRM_LIST = ("SBBuildConfirmOrderProductList",
                ("oxaToken", "odbcDataSource", "odbcUsername", "odbcPassword", "priceRule", "shippingRule",
                 "taxRule", "customerLocation"))
SEND_LIST = ("SBBuildSendOrderProductList",
             ("oxaToken", "odbcDataSource", "odbcUsername", "odbcPassword", "doInventory", "priceRule",
              "shippingRule", "taxRule", "customerLocation", "order"))
PLACE_ORDER = ("SBPlaceOrder",
               ("oxaToken", "odbcDataSource", "odbcUsername", "odbcPassword", "doInventory", "order", "basket",
                "step"))


def seal(action, values, key=KEY, when=None):
    """The value of "oxaSeal" for these argument values."""
    name, arguments = action
    when = int(time.time()) if when is None else when
    text = f"{name}\n{when}\n".encode()
    for argument in arguments:
        value = values.get(argument, "").encode()
        text += str(len(value)).encode() + b":" + value + b"\n"
    return f"{when}." + hmac.new(key.encode(), LABEL + b"\0" + text, hashlib.sha1).hexdigest()


def sealed_query(action, values, key=KEY, when=None):
    """The query of a request with these values, sealed as a checkout
    holding the key seals it."""
    return urllib.parse.urlencode(values) + "&oxaSeal=" + seal(action, values, key, when)
