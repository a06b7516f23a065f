-- The Lua class "Customer" (base "KavCharacter"): its own names, in the order the class binds
-- them; the character's come from its base.
return {
    class = "Customer",
    getters = { "group", "wantsToPay", "stationName" },
    setters = { "showCustomerMoodAppearance" },
    methods = { "onAddWorkTaskOn", "handleCustomerPay" },
    aliases = {},
}
