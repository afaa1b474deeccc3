<?php
/**
 * Order totals for the shop front.
 *
 * @package Shop
 */

// Tax rates by region code.
$rates = array('DE' => 0.19, 'FR' => 0.2, 'UK' => 0.2);
# Legacy shell-style comment
define('SHOP_VERSION', 3);

function order_total($items, $region = 'DE')
{
    global $rates;
    $sum = 0;
    foreach ($items as $item) {
        if ($item['qty'] <= 0) continue;
        $sum += $item['price'] * $item['qty'];
    }
    $tax = isset($rates[$region]) ? $rates[$region] : 0.0;
    return $sum * (1 + $tax); /* gross */
}

$mask = 0xFF & ~0x0F;
$big = 1e10 / 2.5E3;
$range = 1..5;
$i = 10;
while ($i-- > 0 && $i != 3) {
    $i <<= 1; $i >>= 2; $i %= 7;
    if ($i === 4 || $i !== 5) break;
}
$fh = @fopen('/tmp/log.txt', 'a');
IF ($fh) ECHO "opened"; ELSE Echo 'failed';
$obj->prop->method()::CONST_NAME;
$$name = TRUE; $flag = false; $nothing = NULL;
/* a comment that
   spans /* several
   lines */ $after = 1;
?>
<p>Total: <?= order_total($cart) ?></p>
