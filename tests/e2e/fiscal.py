"""The emulated fiscal register's journal, as the register saw the program's calls: one JSON line
a call in FiscalRegister.journal, in the workplace's settings folder."""
import json
import os

JOURNAL = "FiscalRegister.journal"
STATE = "FiscalRegister.state"


def state(folder):
    """What the register remembers between connections (FiscalRegister.state): its shift, the
    number of its last receipt, a receipt left open."""
    with open(os.path.join(folder, STATE), encoding="utf-8") as f:
        return json.load(f)


def journal(folder):
    """Every call, oldest first: {"call", "params" (name -> value), "result", "error"}."""
    path = os.path.join(folder, JOURNAL)
    if not os.path.exists(path):
        return []
    calls = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.strip():
                e = json.loads(line)
                calls.append({"call": e["call"], "params": {k: v for k, v in e.get("params", [])},
                              "result": e.get("result", 0), "error": e.get("error")})
    return calls


def receipts(folder):
    """The receipts the register closed, oldest first: their type, positions (name, price,
    quantity, sum) and payments (type, sum); calls the register refused are left out."""
    done, current = [], None
    for c in journal(folder):
        if c["result"] != 0:
            continue
        p = c["params"]
        if c["call"] == "openReceipt":
            current = {"type": p.get("LIBFPTR_PARAM_RECEIPT_TYPE"), "positions": [], "payments": []}
        elif current is None:
            continue
        elif c["call"] == "registration":
            price, qty = float(p["LIBFPTR_PARAM_PRICE"]), float(p["LIBFPTR_PARAM_QUANTITY"])
            total = float(p.get("LIBFPTR_PARAM_POSITION_SUM", round(price * qty, 2)))
            current["positions"].append((p["LIBFPTR_PARAM_COMMODITY_NAME"], price, qty, total))
        elif c["call"] == "payment":
            current["payments"].append((p["LIBFPTR_PARAM_PAYMENT_TYPE"], float(p["LIBFPTR_PARAM_PAYMENT_SUM"])))
        elif c["call"] == "cancelReceipt":
            current = None
        elif c["call"] == "closeReceipt":
            current["total"] = round(sum(pos[3] for pos in current["positions"]), 2)
            done.append(current)
            current = None
    return done
