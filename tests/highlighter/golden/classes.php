<?php
namespace App\Models;

use App\Contracts\Storable;

/*
 * A user account.
 */
abstract class Account implements Storable
{
    const TABLE = 'accounts';
    protected static $count = 0;
    private $data = [];

    public function __construct(array $data = [])
    {
        $this->data = $data;
        static::$count++;
        self::log(__FILE__ . ':' . __LINE__);
    }

    public function __get($key)
    {
        return $this->data[$key] ?? null;
    }

    abstract protected function validate(): bool;

    public static function make(...$args): static
    {
        return new static(...$args);
    }
}

final class Admin extends Account
{
    protected function validate(): bool
    {
        $ok = array_map(fn($x) => $x * 2, [1, 2, 3]);
        $cb = function ($v) use (&$ok) { return $v <=> 0; };
        try {
            throw new \RuntimeException("bad");
        } catch (\Exception $e) {
            return FALSE;
        } finally {
            unset($cb);
        }
        return true;
    }
}

$text = <<<EOT
Heredoc body with $name
EOT;
$list = list($a, $b) = [1, 2];
switch ($a) { case 1: default: exit(0); }
